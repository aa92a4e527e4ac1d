#pragma once

// How a cell of video memory looks on the display that shows it: the one
// reading of an attribute byte and of the BIOS cursor lines that every host
// draws from.

#include <cstdint>

namespace console {

// The display beneath the video memory: a colour one (CGA and its
// successors, B800h) or a monochrome one (an MDA or a monochrome monitor on
// an EGA or VGA, B000h).
enum class DisplayKind : uint8_t { Color, Monochrome };

// The 24-bit colour, 0xRRGGBB, of a PC colour number 0..15 as a CGA shows
// it (brown with its halved green) and the VGA's default palette keeps it.
uint32_t PcColorRgb(int color);

// What one attribute shows. Colours are PC colour numbers, so that a host
// without 24-bit colour can pick its own nearest; a monochrome display is
// given in the same terms: black (0), its normal (7) and bright (15) shades.
struct CellLook {
    uint8_t foreground = 7;  // 0..15, the character's strokes
    uint8_t background = 0;  // 0..7, the rest of the cell
    bool underline = false;  // a line across the cell's 13th of 14 lines
    bool blinks = false;     // the character (not the cell) blinks
    bool visible = true;     // false: only the background shows
    uint32_t ForegroundRgb() const { return PcColorRgb(foreground); }
    uint32_t BackgroundRgb() const { return PcColorRgb(background); }
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of an attribute byte. In colour: bits 0-3 the foreground, bits
// 4-6 the background, bit 7 blink. On a monochrome display, as an MDA
// decodes it: foreground and background 0 show nothing; foreground 0 on
// background 7 is reverse video; foreground 1 on any background is
// underlined; everything else is normal video, bright where bit 3 is set.
CellLook LookOfAttribute(uint8_t attribute, DisplayKind display);

// The BIOS cursor's scan lines as a share of the cell: lines
// [first_line, end_line) of cell_lines.
struct CursorShape {
    int first_line = 0;
    int end_line = 0;
    int cell_lines = 8;
    // Covers at least the upper half of the cell: a block, not an underline.
    bool IsBlock() const { return first_line * 2 < cell_lines; }
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

// The shape of the cursor set with start and end lines (INT 10h 01h, bit 5
// of the start already taken as hidden). Lines count in the cell of the
// adapter that set them: 8 when both are below 8 (a CGA's shape), else 14
// (an MDA's, and the 12-13 the program gives a VGA); an end before the start
// runs to the cell's bottom.
CursorShape CursorShapeOf(uint8_t start_line, uint8_t end_line);

}  // namespace console
