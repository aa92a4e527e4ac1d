#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "key_codes.h"

namespace console {

// Bits of the BIOS shift-state byte.
namespace shift_bit {
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10;
constexpr uint8_t kNumLock = 0x20;
constexpr uint8_t kCapsLock = 0x40;
constexpr uint8_t kInsert = 0x80;
}  // namespace shift_bit

// A scoring key's press as the PC is given it (Keyboard::TapShift): the
// Shift bits it shows, and whether keys came with it, in the same pump of
// the host's input, a key the full buffer dropped among them.
struct ScoringTap {
    uint8_t bits = 0;
    bool with_keys = false;
};

// The BIOS keyboard: a ring of keystrokes, the shift-state byte and the
// Ctrl-Break flag. Hosts write into it; the BIOS services read from it.
class Keyboard {
public:
    // A PC's BIOS keeps 15 keystrokes; we keep more so that a paste or a
    // bench line of keys is not cut short. A full buffer drops the new key.
    static constexpr int kCapacity = 32;

    // The host's input of one pump follows, until the next call: a scoring
    // tap and the keys in it came together, in whatever order it gives them.
    void StartPump();

    // Adds a keystroke at the end; false when the buffer is full.
    bool Push(Keystroke key);
    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    // The first keystroke, left in the buffer.
    std::optional<Keystroke> Peek() const;
    // Takes the first keystroke out of the buffer.
    std::optional<Keystroke> Take();
    void Clear();

    uint8_t ShiftFlags() const { return shift_flags_; }
    void SetShiftFlags(uint8_t flags);
    void SetShiftBits(uint8_t bits, bool on);

    // A scoring key pressed, or repeating, where the Shift keys themselves
    // cannot be seen: the PC shows the program this Shift (with Ctrl for a
    // point less) in place of the modifier keys until the program has had
    // one chance to score with it (Machine, shift status), so that a press
    // scores one point whatever the hold-off; a tap the program could not
    // see, as it waited for a key in a dialog or waited out a delay (a
    // notice, the buzzer's tones), is gone as a Shift tapped there would
    // be. A new tap replaces the last.
    void TapShift(uint8_t bits);
    // The tap not yet taken by the PC, if any.
    std::optional<ScoringTap> TakeTap();

    // The user pressed Ctrl-Break (or closed the window): as the BIOS does,
    // puts its keystroke (0, 0) in the buffer and raises the break flag,
    // which the console acts on at its next key read or console write.
    void PressCtrlBreak();
    bool CtrlBreakRaised() const { return ctrl_break_; }
    void ClearCtrlBreak() { ctrl_break_ = false; }

    // Moves another keyboard's keystrokes (those that fit), shift state,
    // break flag and scoring tap into this one, as if they came now, and
    // leaves it empty. The tap keeps the company it came in.
    void TakeAllFrom(Keyboard& other);

    // Grows with every change anything outside the program could see or
    // cause; the emulated PC's idle rule compares it between polls.
    uint64_t Changes() const { return changes_; }

private:
    // Adds a keystroke at the end, from wherever it came.
    bool Store(Keystroke key);

    std::array<Keystroke, kCapacity> ring_{};
    int head_ = 0;
    int count_ = 0;
    uint8_t shift_flags_ = 0;
    std::optional<ScoringTap> tap_;
    bool keys_in_pump_ = false;  // the pump under way gave keys
    bool tap_in_pump_ = false;   // ... and tap_'s press
    bool ctrl_break_ = false;
    uint64_t changes_ = 0;
};

}  // namespace console
