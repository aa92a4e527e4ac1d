#pragma once

#include <array>
#include <cstdint>

namespace hosts {

// One size of the font: the 256 characters of code page 437 (the control
// codes in their graphic forms), each `height` rows of `width` pixels, a
// row's leftmost pixel in bit 15.
struct Cp437Font {
    int width;
    int height;
    const uint16_t* rows;  // 256 * height
    uint16_t Row(uint8_t ch, int y) const { return rows[ch * height + y]; }
    bool Lit(uint8_t ch, int x, int y) const { return (Row(ch, y) & (0x8000 >> x)) != 0; }
};

// Terminus Font at each of its sizes of the PC's 1:2 cell shape, 6x12 to
// 16x32, smallest first. Generated from Terminus Font by
// font/make_cp437_font.py.
extern const std::array<Cp437Font, 6> kCp437Fonts;

}  // namespace hosts
