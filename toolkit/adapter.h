#pragma once

#include <array>
#include <cstdint>

// Display adapter detection, the text mode and the colour roles.
namespace toolkit {

// 0 none, 1 MDA, 2 CGA (and the fall-back), 3 EGA mono, 4 EGA colour,
// 5 VGA mono, 6 VGA colour, 7 MCGA mono, 8 MCGA colour.
using AdapterKind = uint8_t;
using ColorRole = int;

struct ColorPair {
    uint8_t Foreground = 0;
    uint8_t Background = 0;
};

inline constexpr int kColorRoles = 11;

// Set once at start-up and read everywhere after.
extern std::array<ColorPair, kColorRoles> ColorRoleTable;
extern bool ColorMode;
extern uint16_t VideoSegment;

AdapterKind DetectAdapter();
void InitVideo();
void SetColorRole(ColorRole role);
void MonoAttribute(ColorRole role);
void PickColor(int color_foreground, int mono_foreground);

// The roles' values as the program fills the table at start-up.
std::array<ColorPair, kColorRoles> StandardColorRoles();

// Puts ColorRoleTable, ColorMode and VideoSegment back to their values before
// start-up, so that each test starts afresh.
void ResetDisplaySettings();

}  // namespace toolkit
