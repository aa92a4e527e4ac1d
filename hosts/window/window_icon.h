#pragma once

#include <array>
#include <cstdint>

namespace hosts {

// The scoreboard's icon, the same picture as the installed hicolor icons:
// one letter a pixel, row by row.
inline constexpr int kWindowIconSize = 32;
extern const std::array<const char*, kWindowIconSize> kWindowIconPicture;

// The ARGB colour (0xAARRGGBB) that a letter of the picture stands for.
uint32_t WindowIconColour(char letter);

}  // namespace hosts
