#pragma once

// The board beneath what the program lays over it. Every screen that the
// program lays over its board for the operator (a dialog, a help sheet, a
// notice) comes with a copy of the whole screen into a block of its memory
// first and the same block copied back after. The PC sees those copies go
// by, one access at a time, as the bus would, and tells the hall's views
// when the board is out of sight and when it is back.

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

// Where one access of the program went.
struct AccessPlace {
    enum class Kind : uint8_t { Screen, Memory, Elsewhere };
    Kind kind = Kind::Elsewhere;
    uintptr_t at = 0;  // the offset in the shown screen, or the memory's address

    static AccessPlace Screen(uint32_t offset) { return {Kind::Screen, offset}; }
    static AccessPlace Memory(const uint8_t* byte) { return {Kind::Memory, reinterpret_cast<uintptr_t>(byte)}; }
};

class ScreenCopyWatch {
public:
    enum class Change { None, Covered, Uncovered };

    // The screen's bytes in video memory: a copy of the whole screen is this
    // many bytes, in ascending order.
    static constexpr uint32_t kScreenBytes = 4000;
    // Copies of the screen out at one time that the watch keeps apart; the
    // program puts back each before it takes out another into the same
    // block, and never has more than two out.
    static constexpr int kBlocksOut = 4;

    void NoteRead(AccessPlace place, uint8_t value);
    // Covered when this write finishes a copy of the screen into memory with
    // none out before it; Uncovered when it finishes putting back the block
    // that was out first (and with it any taken out since).
    Change NoteWrite(AccessPlace place, uint8_t value);
    bool Covered() const { return blocks_out_ > 0; }

private:
    enum class Direction : uint8_t { Out, Back };
    struct Read {
        AccessPlace place;
        uint8_t value = 0;
    };
    struct Run {
        Direction direction = Direction::Out;
        uintptr_t block = 0;  // the address of the memory block's first byte
        uint32_t next = 0;    // bytes copied so far; 0 when no copy is under way
    };

    Change Finish(const Run& run);

    // A word move reads two bytes before it writes them.
    std::array<Read, 2> reads_{};
    Run run_{};
    std::array<uintptr_t, kBlocksOut> out_{};
    int blocks_out_ = 0;
};

}  // namespace console
