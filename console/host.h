#pragma once

#include <chrono>
#include <cstdint>

#include "cell_look.h"

namespace console {

class Keyboard;

// How far behind the wall a speaker change may be stamped and still be heard
// at its own time: the hosts that play the speaker hold their sound at least
// this much behind the changes they are handed. A change is stamped with the
// program's own time (the deadline its last wait asked for), so a thread that
// wakes late, or is held up by a busy machine, still sounds a 2 ms pulse as
// exactly 2 ms.
constexpr std::chrono::nanoseconds kSpeakerLeeway = std::chrono::milliseconds(30);

// One change of the PC speaker: timer channel 2 gated on with a divisor, or off.
struct ToneEvent {
    // The program's time at which it asked for it: never more than
    // kSpeakerLeeway behind the host's Now() when handed over, never ahead.
    std::chrono::nanoseconds time{0};
    bool on = false;
    int asked_hz = 0;        // the frequency the program passed to ToneOn
    uint16_t divisor = 0;    // 1193182 / asked_hz, as the timer is programmed
    double FrequencyHz() const { return divisor == 0 ? 0.0 : 1193182.0 / divisor; }
};

// What the emulated PC shows: the 80x25 cells of the adapter's video memory
// and the BIOS cursor.
struct TextScreen {
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kBytes = kColumns * kRows * 2;
    const uint8_t* cells = nullptr;  // kBytes bytes: character, attribute, row-major
    int cursor_column = 0;           // 0-based
    int cursor_row = 0;              // 0-based
    uint8_t cursor_start = 6;        // scan lines as last set through INT 10h 01h
    uint8_t cursor_end = 7;
    bool cursor_visible = true;
    DisplayKind display = DisplayKind::Color;
    uint64_t generation = 0;         // changes whenever cells or cursor changed
    // While the program has its board saved away under something it laid
    // over it for the operator (a dialog, a help sheet, a notice): the board
    // as it stood when saved. nullptr when the screen shows the board.
    const TextScreen* board_beneath = nullptr;

    // What the hall's views show: the board, never what lies over it.
    const TextScreen& ForHall() const { return board_beneath ? *board_beneath : *this; }

    uint8_t Char(int column, int row) const { return cells[(row * kColumns + column) * 2]; }
    uint8_t Attr(int column, int row) const { return cells[(row * kColumns + column) * 2 + 1]; }
};

// The only way the emulated PC reaches the world outside it.
class Host {
public:
    virtual ~Host() = default;
    // Monotonic time since start; the emulated PC derives its ticks from it.
    virtual std::chrono::nanoseconds Now() = 0;
    // Blocks until the deadline or until input arrives, whichever is first.
    virtual void WaitForInput(std::chrono::nanoseconds deadline) = 0;
    // Moves what the user pressed and released into the keyboard.
    virtual void PumpInput(Keyboard& keyboard) = 0;
    // Shows the text screen; cheap when nothing changed.
    virtual void Present(const TextScreen& screen) = 0;
    // Takes one speaker change, as soon as the program makes it.
    virtual void Speaker(const ToneEvent& event) = 0;
};

// Ends the program from anywhere beneath it, as DOS's terminate call does:
// Ctrl-Break (130), the bench's end of script (3) or a host's own reasons.
struct ProgramTermination {
    int exit_code;
};

}  // namespace console
