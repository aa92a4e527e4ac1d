#pragma once

// The four keys that score where the Shift keys cannot be seen (most
// terminals report no Shift pressed alone): on the six-key block, Insert and
// Delete for the home team, Page Up and Page Down for the visitors, the left
// column adding a point and the right taking one. Every interactive host
// takes them before the PC and taps the Shift they stand for
// (console::Keyboard::TapShift); no screen of the program reads them as keys.

#include <cstdint>

#include "console/key_codes.h"

namespace hosts {

// The Shift (with Ctrl for a point less) that a keystroke stands for, with
// any modifier held; 0 for every other keystroke, a keypad digit or point
// typed with Num Lock on among them.
uint8_t ScoringShiftOf(console::Keystroke key);

}  // namespace hosts
