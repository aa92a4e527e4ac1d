#include "screen_copy_watch.h"

namespace console {

void ScreenCopyWatch::NoteRead(AccessPlace place, uint8_t value) {
    reads_[1] = reads_[0];
    reads_[0] = Read{place, value};
}

ScreenCopyWatch::Change ScreenCopyWatch::NoteWrite(AccessPlace place, uint8_t value) {
    using Kind = AccessPlace::Kind;
    if (place.kind == Kind::Elsewhere) {
        run_.next = 0;
        return Change::None;
    }
    // A byte of a copy is one just read from the other side, at the same
    // place counted from the start of the screen and of the block.
    const bool out = place.kind == Kind::Memory;
    const Kind from = out ? Kind::Screen : Kind::Memory;
    bool started = false;
    Run candidate;
    for (const Read& read : reads_) {
        if (read.place.kind != from || read.value != value) continue;
        const uintptr_t offset = out ? read.place.at : place.at;
        const uintptr_t memory = out ? place.at : read.place.at;
        if (offset >= kScreenBytes || memory < offset) continue;
        Run here{out ? Direction::Out : Direction::Back, memory - offset, static_cast<uint32_t>(offset)};
        if (run_.next != 0 && here.direction == run_.direction && here.block == run_.block &&
            here.next == run_.next) {
            if (++run_.next == kScreenBytes) return Finish(run_);
            return Change::None;
        }
        if (here.next == 0 && !started) {
            started = true;
            candidate = here;
        }
    }
    run_.next = 0;
    if (started) {
        run_ = candidate;
        run_.next = 1;
    }
    return Change::None;
}

ScreenCopyWatch::Change ScreenCopyWatch::Finish(const Run& run) {
    run_.next = 0;
    if (run.direction == Direction::Out) {
        for (int i = 0; i < blocks_out_; ++i) {
            if (out_[static_cast<size_t>(i)] == run.block) return Change::None;
        }
        if (blocks_out_ == kBlocksOut) return Change::None;
        out_[static_cast<size_t>(blocks_out_++)] = run.block;
        return blocks_out_ == 1 ? Change::Covered : Change::None;
    }
    // Putting a block back ends every copy taken out after it, too.
    for (int i = 0; i < blocks_out_; ++i) {
        if (out_[static_cast<size_t>(i)] != run.block) continue;
        blocks_out_ = i;
        return blocks_out_ == 0 ? Change::Uncovered : Change::None;
    }
    return Change::None;
}

}  // namespace console
