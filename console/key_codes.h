#pragma once

#include <cstdint>
#include <optional>

namespace console {

// One keystroke as the BIOS keyboard buffer holds it: the character code and
// the IBM PC/AT scan code (US layout). Extended keys have character 0.
struct Keystroke {
    uint8_t ch = 0;
    uint8_t scan = 0;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// The codes the program reads, as the BIOS gives them. Where a key is read
// with ReadKeyChar an extended key comes as 0 and then its scan code, so
// there characters and scan codes share one code space: ';' acts as F1, and
// 'H', 'K', 'M' and 'P' as the arrows.
namespace key_code {

// Character codes.
inline constexpr uint8_t kCtrlC = 3;
inline constexpr uint8_t kBackspace = 8;  // also Ctrl-H
inline constexpr uint8_t kEnter = 13;     // also Ctrl-M
inline constexpr uint8_t kCtrlQ = 17;
inline constexpr uint8_t kCtrlR = 18;
inline constexpr uint8_t kCtrlV = 22;
inline constexpr uint8_t kEsc = 27;

// Scan codes of extended keys.
inline constexpr uint8_t kF1Scan = 59;
inline constexpr uint8_t kF2Scan = 60;
inline constexpr uint8_t kF3Scan = 61;
inline constexpr uint8_t kF4Scan = 62;
inline constexpr uint8_t kF5Scan = 63;
inline constexpr uint8_t kUpScan = 72;
inline constexpr uint8_t kLeftScan = 75;
inline constexpr uint8_t kRightScan = 77;
inline constexpr uint8_t kDownScan = 80;

}  // namespace key_code

// The modifier a key was pressed with, as far as it changes the BIOS code.
enum class KeyModifier { None, Shift, Ctrl, Alt };

// The keys other than characters and function keys.
enum class NamedKey {
    Enter, Esc, Backspace, Tab, Space,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
};

// A character typed as such: printable ASCII gets its US-layout scan code;
// any other code page 437 character arrives as if typed on the numeric pad
// with Alt, scan code 0. Code 0 and controls have no keystroke.
std::optional<Keystroke> CharacterKey(uint8_t cp437);

// A letter a..z or A..Z pressed with Ctrl (code 1..26) or Alt (code 0);
// with None or Shift the plain character.
std::optional<Keystroke> LetterKey(char letter, KeyModifier modifier);

// A digit 0..9 with Alt gives 0 and scan 120..129; otherwise the character.
std::optional<Keystroke> DigitKey(char digit, KeyModifier modifier);

// F1..F12, alone or with one modifier.
std::optional<Keystroke> FunctionKey(int number, KeyModifier modifier);

// Enter, Esc, the cursor and editing keys, alone or with one modifier.
Keystroke EditingKey(NamedKey key, KeyModifier modifier);

// The BIOS's Ctrl-Break keystroke (0, 0), which Keyboard::PressCtrlBreak puts
// in the buffer.
constexpr Keystroke kCtrlBreakKeystroke{0, 0};

}  // namespace console
