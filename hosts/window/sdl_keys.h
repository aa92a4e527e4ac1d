#pragma once

// SDL's keyboard as the PC's BIOS sees it: key presses into PC/AT
// keystrokes, SDL's modifier state into the shift-state byte.
//
// Commands and control keys come from key-down events; characters from text
// input, so any keyboard layout types what its keys say. A key that gives
// a keystroke at key-down has its text input (Alt-a also sends "a") dropped.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_codes.h"

namespace hosts {

// What one key press means.
struct KeyDownMeaning {
    std::optional<console::Keystroke> key;  // the keystroke it gives now
    bool ctrl_break = false;                // Ctrl+Pause
    bool toggle_fullscreen = false;         // F11, Alt+Enter: the host's own
    bool open_hall = false;                 // F12: the host's own, the hall's window back
    bool toggle_insert = false;             // Ins flips the Insert bit
    // Right Alt is Alt on some layouts and AltGr on others: the keystroke
    // to give if no text of another character follows.
    std::optional<console::Keystroke> unless_text;
    char unless_text_char = 0;  // the character that, as text, still means the keystroke
};

KeyDownMeaning MeaningOfKeyDown(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod);

// The keystrokes of a text input event: each character that code page 437
// has, as typed; others are dropped.
std::vector<console::Keystroke> KeystrokesOfText(std::string_view utf8);

// The BIOS shift-state byte for SDL's modifier state; the Insert bit is the
// host's own toggle.
uint8_t ShiftFlagsOf(uint16_t mod, bool insert_on);

}  // namespace hosts
