#pragma once

#include <array>
#include <cstdint>

namespace hosts {

// One character cell's pixels: 16 rows of 8, the leftmost pixel in bit 7.
using Glyph8x16 = std::array<uint8_t, 16>;

// The 256 characters of code page 437, the control codes in their graphic
// forms. Generated from Terminus Font by font/make_cp437_font.py.
extern const std::array<Glyph8x16, 256> kCp437Font;

}  // namespace hosts
