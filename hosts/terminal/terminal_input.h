#pragma once

// The terminal's input bytes turned into what a PC keyboard would have said.
//
// Understands:
//  - plain bytes in raw mode: controls as Ctrl+letter, 127 as Backspace,
//    UTF-8 characters mapped to code page 437 (others dropped)
//  - Esc followed by a key as Alt+key; a lone Esc told from the start of a
//    sequence by the caller's timeout (Flush)
//  - the legacy function and cursor key sequences of xterm, VT220, rxvt and
//    the Linux console, with xterm's modifier parameter and rxvt's $ ^ @
//  - the kitty keyboard protocol (CSI code ; mods : event ; text u and its
//    functional forms): presses, repeats, releases, modifier keys on their
//    own, associated text
//  - focus in and out (CSI I, CSI O), the reply to the kitty flags query
//    (CSI ? flags u) and the primary device attributes (CSI ? ... c)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"

namespace hosts {

// The six modifier keys whose presses and releases the kitty protocol reports.
enum class ModifierKey : uint8_t { LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt };

struct TerminalEvent {
    enum class Kind : uint8_t {
        Key,            // a keystroke for the BIOS buffer
        CtrlBreak,      // Ctrl+Pause: the BIOS's break
        ModifierDown,   // a modifier key pressed (or repeating)
        ModifierUp,     // a modifier key released
        LockState,      // Caps Lock and Num Lock as the terminal reports them
        FocusIn,
        FocusOut,
        KittyFlags,     // the answer to CSI ? u: the protocol is there
        DeviceAttributes,  // the answer to CSI c
    };
    Kind kind = Kind::Key;
    console::Keystroke key{};     // Key
    ModifierKey modifier{};       // ModifierDown, ModifierUp
    uint8_t value = 0;            // LockState: shift_bit::kCapsLock | kNumLock; KittyFlags: the flags

    friend bool operator==(const TerminalEvent&, const TerminalEvent&) = default;
};

// A readable form of an event for tests and traces: "key 0/59", "down lshift",
// "up rctrl", "locks 40", "focus out", "break", "kitty 0", "attributes".
std::string DescribeEvent(const TerminalEvent& event);

// Decodes a stream of input bytes that may arrive split anywhere. Bytes that
// may still be the start of a sequence are kept until more arrive or until
// Flush. Every byte is looked at a bounded number of times and the kept bytes
// are bounded, so no input can make it hang or grow.
class TerminalInputDecoder {
public:
    // Longest sequence kept whole; a longer one is skipped to its end.
    static constexpr size_t kLongestSequence = 96;

    // Decodes what it can and appends the events.
    void Feed(std::string_view bytes, std::vector<TerminalEvent>& events);
    // Ends an incomplete sequence: a lone Esc becomes the Esc key, Esc and one
    // more key becomes Alt+key, anything else incomplete is dropped.
    void Flush(std::vector<TerminalEvent>& events);
    // True when bytes are kept back, waiting for the rest or for Flush.
    bool HasPending() const { return !pending_.empty(); }
    size_t PendingBytes() const { return pending_.size(); }

private:
    // Decodes one item at the start of `bytes`. Returns the bytes it took, or
    // 0 when the item is incomplete and `at_end` is false.
    size_t DecodeOne(std::string_view bytes, bool at_end, std::vector<TerminalEvent>& events);
    void Run(bool at_end, std::vector<TerminalEvent>& events);

    std::string pending_;
    bool skipping_sequence_ = false;  // inside an overlong CSI sequence
};

// Decodes a complete chunk of input: Feed, then Flush.
std::vector<TerminalEvent> DecodeTerminalInput(std::string_view bytes);

// The modifier keys held, from the presses and releases reported. Left and
// right are tracked from the key codes and event types alone, because a
// modifier's own press may lack its bit in the terminal's modifier field.
class ModifierState {
public:
    void Apply(const TerminalEvent& event);
    // Bits 0-3 of the BIOS shift byte, and Caps Lock and Num Lock as last
    // reported.
    uint8_t ShiftByte() const;
    bool AnyHeld() const;

private:
    bool held_[6] = {};
    uint8_t locks_ = 0;
};

}  // namespace hosts
