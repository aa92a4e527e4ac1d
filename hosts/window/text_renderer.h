#pragma once

// Draws the PC's 80x25 text screen into a pixel buffer, cell by cell, and
// only the cells whose look changed since the last frame.
//
// Text is drawn from the font size that, times a whole number, fills the
// most of the cell, and centred in it, so letters fill their cells and stay
// sharp at any size; shades, lines and blocks (codes 176 to 223) come from
// the same size stretched over the whole cell with rows and columns that
// tile it exactly, so the big digits are solid slabs and frames join with
// no seams.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "console/host.h"
#include "hosts/common/text_face.h"

namespace hosts {

// The pixel rows of a cell that a cursor shape covers, [first, end).
struct CursorRows {
    int first = 0;
    int end = 0;
};
CursorRows CursorRowsOf(const console::CursorShape& shape, int cell_height);

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

class TextRenderer {
public:
    // Sets the cell size; everything is drawn afresh on the next frame.
    void Resize(CellSize cells);
    CellSize Cells() const { return cells_; }
    int Width() const { return cells_.width * console::TextScreen::kColumns; }
    int Height() const { return cells_.height * console::TextScreen::kRows; }

    // Draws the cells whose look differs from the last frame and gives the
    // rectangle that holds them (empty when nothing changed).
    // blink_visible: blinking characters are shown in this phase;
    // cursor_visible: the cursor is shown in this phase.
    PixelRect Draw(const console::TextScreen& screen, bool blink_visible, bool cursor_visible);

    // 0x00RRGGBB pixels, Width() per row.
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t PixelAt(int x, int y) const { return pixels_[static_cast<size_t>(y * Width() + x)]; }

private:
    // Everything that decides a cell's pixels.
    struct DrawnCell {
        uint8_t ch = 0;
        console::CellLook look;
        CursorRows cursor;
        bool valid = false;
        bool operator==(const DrawnCell& other) const;
    };
    void DrawCell(int column, int row, const DrawnCell& cell);

    CellSize cells_;
    std::vector<uint32_t> pixels_;
    std::array<DrawnCell, console::TextScreen::kColumns * console::TextScreen::kRows> drawn_{};
    // Per pixel row of a cell the font rows [first, end) it shows, and per
    // pixel column the mask of font columns.
    std::vector<std::pair<int, int>> stretch_rows_;
    std::vector<uint16_t> stretch_columns_;
    TextFace face_ = FaceFor(cells_);
};

}  // namespace hosts
