#pragma once

// Draws the PC's 80x25 text screen into pixels it is given (the window's own
// surface, a texture's locked rows), cell by cell, and only the cells whose
// look changed since the last frame.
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

// Where a frame is drawn: 32-bit pixels 0x00RRGGBB, `alpha` added to each
// (0xFF000000 where the format has an alpha byte, so the picture stays
// opaque), `pitch` bytes from one row to the next. `pixels` holds the
// picture's pixel (x, y); the target covers at least every cell drawn.
struct PixelTarget {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    int x = 0, y = 0;
    uint32_t alpha = 0;
};

// A picture in memory of its own, for where nothing can be drawn on
// directly (a window's surface of another pixel format) and for tests.
class PixelBuffer {
public:
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelTarget Target() { return {reinterpret_cast<uint8_t*>(pixels_.data()), width_ * 4, 0, 0, 0}; }
    uint32_t* Pixels() { return pixels_.data(); }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};

class TextRenderer {
public:
    // Sets the cell size; everything is drawn afresh on the next frame.
    void Resize(CellSize cells);
    CellSize Cells() const { return cells_; }
    int Width() const { return cells_.width * console::TextScreen::kColumns; }
    int Height() const { return cells_.height * console::TextScreen::kRows; }

    // Takes the screen as the next frame shows it and gives the rectangle of
    // the cells whose look differs from the pixels last drawn (empty when
    // nothing changed).
    // blink_visible: blinking characters are shown in this phase;
    // cursor_visible: the cursor is shown in this phase.
    PixelRect Take(const console::TextScreen& screen, bool blink_visible, bool cursor_visible);
    // The pixels last drawn are gone (a new surface): the next frame draws
    // every cell.
    void Forget();
    // Draws the cells that changed into `target`, which holds the last
    // frame's pixels.
    void DrawChanged(const PixelTarget& target);
    // Draws every cell within `rect` (a rectangle Take gave) into `target`,
    // which holds nothing of the last frame there.
    void DrawWithin(const PixelTarget& target, PixelRect rect);

private:
    // Everything that decides a cell's pixels.
    struct DrawnCell {
        uint8_t ch = 0;
        console::CellLook look;
        CursorRows cursor;
        bool valid = false;
        bool operator==(const DrawnCell& other) const;
    };
    using CellLooks = std::array<DrawnCell, console::TextScreen::kColumns * console::TextScreen::kRows>;
    void DrawCell(int column, int row, const DrawnCell& cell, const PixelTarget& target) const;

    CellSize cells_;
    CellLooks taken_{};  // as the next frame shows them
    CellLooks drawn_{};  // as the target holds them
    // Per pixel row of a cell the font rows [first, end) it shows, and per
    // pixel column the mask of font columns.
    std::vector<std::pair<int, int>> stretch_rows_;
    std::vector<uint16_t> stretch_columns_;
    // The same for the face drawn to scale: per pixel row its font row (-1
    // in the margin), per pixel column the bit of its font column (0 in
    // the margin).
    std::vector<int> face_rows_;
    std::vector<uint16_t> face_columns_;
    TextFace face_ = FaceFor(cells_);
};

}  // namespace hosts
