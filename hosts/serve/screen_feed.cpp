#include "hosts/serve/screen_feed.h"

namespace hosts {

void ScreenFeed::Publish(const console::TextScreen& screen) {
    slots_[static_cast<size_t>(back_)].CopyFrom(screen);
    back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
    Wake();
}

void ScreenFeed::PublishTone(const console::ToneEvent& event) {
    const size_t written = tone_written_.load(std::memory_order_relaxed);
    if (written - tone_read_.load(std::memory_order_acquire) >= kToneCapacity) return;
    tones_[written % kToneCapacity] = event;
    tone_written_.store(written + 1, std::memory_order_release);
    Wake();
}

void ScreenFeed::Wake() {
    if (wake_pending_.exchange(true, std::memory_order_seq_cst)) return;
    if (waker_) waker_();
}

bool ScreenFeed::TakeScreen(ScreenCopy& copy) {
    if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return false;
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & ~kFresh;
    copy = slots_[static_cast<size_t>(front_)];
    return true;
}

void ScreenFeed::TakeTones(std::vector<console::ToneEvent>& out) {
    const size_t written = tone_written_.load(std::memory_order_acquire);
    size_t read = tone_read_.load(std::memory_order_relaxed);
    for (; read != written; ++read) out.push_back(tones_[read % kToneCapacity]);
    tone_read_.store(read, std::memory_order_release);
}

}  // namespace hosts
