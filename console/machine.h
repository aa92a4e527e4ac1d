#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "adapter_config.h"
#include "dos_clock.h"
#include "host.h"
#include "keyboard.h"
#include "program_clock.h"
#include "registers.h"
#include "retrace_port.h"
#include "screen_copy_watch.h"

namespace console {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColorSegment = 0xB800;
constexpr uint16_t kStatusPort = 0x3DA;

// A segment and offset, and for memory outside the video segments the bytes
// that the segment stands for. The video segments are resolved by the PC.
struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint8_t* bytes = nullptr;  // nullptr for B000h and B800h
};

// One access to colour video memory made while tracing is on.
struct VideoAccess {
    bool write = false;
    bool safe = false;               // unseen by the display (retrace)
    bool interrupts_masked = false;
};

// The console's own state (the text window, the current attribute, the
// kept-back scan code of an extended key and the command line).
struct ConsoleState {
    int window_left = 0, window_top = 0, window_right = 79, window_bottom = 24;  // 0-based, inclusive
    uint8_t text_attribute = 0x07;
    uint8_t start_attribute = 0x07;
    bool scan_code_pending = false;
    uint8_t pending_scan_code = 0;
    std::string command_tail;
};

// The emulated PC beneath the program: video memory, BIOS, keyboard, the DOS
// clock, the speaker, port 3DAh and the interrupt flag. Its polling services
// wait in the host when the program polls with nothing changed.
class Machine {
public:
    struct Options {
        AdapterConfig adapter;
        std::chrono::nanoseconds start_of_day = std::chrono::hours(12);
        std::vector<std::string> arguments;  // the program's own command line
        // Console calls without a wait in the host before the PC gives up with
        // exit code 4 (0: never). The bench sets it; real hosts do not.
        uint64_t runaway_limit = 0;
    };

    Machine(Host& host, Options options);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- BIOS ---
    void CallBios(uint8_t interrupt, Registers& registers);

    // --- memory and ports ---
    uint8_t ReadByte(FarPointer pointer, uint32_t index);
    void WriteByte(FarPointer pointer, uint32_t index, uint8_t value);
    // A word (low byte at index) in one access, as a word move makes it: the
    // trace and the retrace see one access, not two.
    uint16_t ReadWord(FarPointer pointer, uint32_t index) {
        const uint8_t low = ReadByte(pointer, index);
        const bool was_tracing = tracing_;
        tracing_ = false;
        const uint8_t high = ReadByte(pointer, index + 1);
        tracing_ = was_tracing;
        return Registers::Word(high, low);
    }
    void WriteWord(FarPointer pointer, uint32_t index, uint16_t value) {
        WriteByte(pointer, index, Registers::Low(value));
        const bool was_tracing = tracing_;
        tracing_ = false;
        WriteByte(pointer, index + 1, Registers::High(value));
        tracing_ = was_tracing;
    }
    uint8_t InPort(uint16_t port);
    void DisableInterrupts() { interrupts_enabled_ = false; }
    void EnableInterrupts() { interrupts_enabled_ = true; }
    bool InterruptsEnabled() const { return interrupts_enabled_; }

    // Tracing of colour video memory accesses, for tests of the snow-free copy.
    void TraceVideoAccesses(bool on) { tracing_ = on; trace_.clear(); }
    const std::vector<VideoAccess>& VideoTrace() const { return trace_; }

    // --- the display ---
    // The segment the adapter shows: B000h on monochrome hardware, else B800h.
    uint16_t DisplaySegment() const;
    uint8_t* VideoBytes(uint16_t segment);
    TextScreen Screen() const;
    // Hands the screen to the host when it changed since the last time.
    void PresentIfChanged();
    void SetVideoMode(uint8_t mode);  // BIOS INT 10h AH=00h
    void SetCursorPosition(int column, int row);  // 0-based, page 0
    int CursorColumn0() const { return cursor_column_; }
    int CursorRow0() const { return cursor_row_; }
    void NoteOutput();  // something the program showed or sounded

    // --- keyboard ---
    Keyboard& Keys() { return keyboard_; }

    // --- time ---
    std::chrono::nanoseconds Now() { return host_.Now(); }
    // Where the program stands on its own timeline: the deadline its last
    // wait asked for (as a PC program, which spins to its deadlines, has
    // it), or the host's time where a wait ended early on input. A program
    // held up for longer than the speaker's leeway follows the wall again.
    std::chrono::nanoseconds ProgramTime();
    // Waits `duration` on the program's timeline: the deadline counts from
    // ProgramTime(), so waits in a row add up exactly however late each
    // wake-up comes (the console's WaitMs).
    void WaitOnTimeline(std::chrono::nanoseconds duration);
    // The tick of the host's clock: the wall.
    uint64_t CurrentTick() { return DosClock::TickAt(host_.Now()); }
    // The tick the program sees. It is the wall's, except after the program
    // was held up (its process stopped or starved, or woken late from a
    // wait): then the ticks it missed are handed to it one at a time, one a
    // pass of its polling loop, so it sees every change of the tenth and
    // the second and catches up within as many passes as ticks were missed.
    // Time that the program gave away in a wait is not handed back.
    uint64_t ProgramTick() const { return time_.Tick(); }
    DosClock::TimeOfDay TimeOfDay();  // INT 21h AH=2Ch

    // --- speaker ---
    void ToneOn(int hz);
    void ToneOff();

    // --- waiting ---
    // A place where the program looks at an input (the time, a key, the
    // shift state). When it keeps looking with nothing changed, the PC waits
    // in the host until the next tick or input.
    void PollPoint();
    // Waits in the host until the deadline or until input arrives.
    void WaitInHost(std::chrono::nanoseconds deadline);
    // Counts one console call against the runaway limit.
    void CountCall();
    // The program looked at the keyboard. Each of its polling loops does so
    // once a pass, and its first time read after that is the pass's own:
    // from one such read to the next the program's tick moves on at most
    // once, unless a wait gave it more.
    void NoteKeyboardCheck();

    ConsoleState& Crt() { return crt_; }
    const AdapterConfig& Adapter() const { return options_.adapter; }

private:
    void KeyboardBios(Registers& registers);
    void VideoBios(Registers& registers);
    void ReadKeyBlocking(Registers& registers);
    uint8_t ReadByteAt(FarPointer pointer, uint32_t offset);
    void WriteByteAt(FarPointer pointer, uint32_t offset, uint8_t value);
    // Moves the host's input into the keyboard, or into held_keys_ while the
    // program is being handed the ticks of a hold-up (see ProgramClock).
    void PumpInput();
    uint64_t ChangeCount() const { return changes_ + keyboard_.Changes(); }
    bool MonochromeDisplay() const { return options_.adapter.display == DisplayKind::Monochrome; }
    // INT 16h 02h: the shift state, with a scoring tap shown in it.
    uint8_t ShiftStatus();
    // Ends the scoring tap shown or still to be shown, if any.
    void LetGoOfTap();
    // Ends a scoring tap that reached the keyboard in a delay, unless it
    // came with keys.
    void LetGoOfTapInDelay();

    Host& host_;
    Options options_;
    DosClock clock_;
    Keyboard keyboard_;
    RetracePort retrace_;
    ConsoleState crt_;

    std::array<uint8_t, TextScreen::kBytes> mono_memory_{};
    std::array<uint8_t, TextScreen::kBytes> color_memory_{};
    uint8_t video_mode_ = 3;
    int cursor_column_ = 0;
    int cursor_row_ = 0;
    uint8_t cursor_start_ = 6;
    uint8_t cursor_end_ = 7;
    bool interrupts_enabled_ = true;

    bool tracing_ = false;
    std::vector<VideoAccess> trace_;

    // See TextScreen::board_beneath.
    AccessPlace PlaceOf(FarPointer pointer, uint32_t offset) const;
    void NoteCopyWrite(AccessPlace place, uint8_t value);
    ScreenCopyWatch copies_;
    std::array<uint8_t, TextScreen::kBytes> board_cells_{};
    TextScreen board_beneath_;

    uint64_t generation_ = 1;      // of what the screen shows
    uint64_t presented_ = 0;
    uint64_t changes_ = 0;         // output and keys taken
    uint64_t calls_since_wait_ = 0;
    ProgramClock time_;  // see ProgramTime() and ProgramTick()

    // The scoring tap being shown (Keyboard::TapShift). The program scores
    // from the shift state its last poll read, once a pass, after the
    // pass's time read. A tap that came with keys is first shown by the
    // poll that takes the last of them; it is shown until a poll that took
    // no key has returned it, so the program has had its one chance, and
    // is let go at the next poll, or at a second poll that takes a key;
    // or, unseen, when the program waits for a key, as a dialog does, or
    // it came alone in a delay, since neither sees a Shift.
    struct ShownTap {
        ScoringTap tap;         // bits 0: none
        bool seen = false;      // a shift status returned it
        bool keyless = false;   // ... in a poll that took no key
        uint64_t seen_tick = 0; // the program's tick when first returned
    };
    ShownTap tap_;
    bool key_taken_since_shift_read_ = false;
    // The last shift status returned a tap that an earlier poll had
    // returned too, or returned one with a key: the next time read hands no
    // new tick.
    bool tap_holds_tick_ = false;
    // The wall's tick as the last poll left it: a time read polls first and
    // reads its tick from there, with no look at the clock of its own.
    uint64_t polled_tick_ = 0;
    // Input read after a hold-up, waiting for the missed ticks to be handed.
    // Its shift state starts as the keyboard's when the hold begins.
    Keyboard held_keys_;
    bool holding_input_ = false;
};

// Thrown when the program runs more console calls than the runaway limit
// without ever waiting in the host.
struct NeverIdle {
    uint64_t calls;
};

// The PC the program runs on. There is one at a time; tests make their own.
Machine& ThePc();

// Installs a machine as ThePc() for its lifetime.
class MachineScope {
public:
    explicit MachineScope(Machine& machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    Machine* previous_;
};

// BIOS entry with a register block, on ThePc().
void CallBios(uint8_t interrupt, Registers& registers);

}  // namespace console
