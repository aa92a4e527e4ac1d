#include "cell_look.h"

#include <algorithm>
#include <array>

namespace console {

uint32_t PcColorRgb(int color) {
    static constexpr std::array<uint32_t, 16> kPalette = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return kPalette[static_cast<size_t>(color & 15)];
}

CellLook LookOfAttribute(uint8_t attribute, DisplayKind display) {
    CellLook look;
    const bool blink_bit = (attribute & 0x80) != 0;
    if (display == DisplayKind::Color) {
        look.foreground = attribute & 0x0F;
        look.background = attribute >> 4 & 0x07;
        look.blinks = blink_bit;
        return look;
    }
    const int foreground = attribute & 0x07;
    const int background = attribute >> 4 & 0x07;
    if (foreground == 0 && background == 0) {
        look.foreground = 0;
        look.visible = false;
        return look;
    }
    look.blinks = blink_bit;
    if (foreground == 0 && background == 7) {
        // Reverse video has no brighter black: bit 3 changes nothing.
        look.foreground = 0;
        look.background = 7;
        return look;
    }
    look.foreground = (attribute & 0x08) ? 15 : 7;
    look.underline = foreground == 1;
    return look;
}

CursorShape CursorShapeOf(uint8_t start_line, uint8_t end_line) {
    CursorShape shape;
    shape.cell_lines = (start_line < 8 && end_line < 8) ? 8 : 14;
    const int last = shape.cell_lines - 1;
    shape.first_line = std::min<int>(start_line, last);
    const int end = std::min<int>(end_line, last);
    shape.end_line = (end < shape.first_line ? last : end) + 1;
    return shape;
}

}  // namespace console
