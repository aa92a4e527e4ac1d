#include "hosts/window/text_renderer.h"

#include <algorithm>
#include <cstddef>

namespace hosts {

namespace {

bool IsStretched(uint8_t ch) { return ch >= 176 && ch <= 223; }

}  // namespace

CursorRows CursorRowsOf(const console::CursorShape& shape, int cell_height) {
    CursorRows rows;
    rows.first = shape.first_line * cell_height / shape.cell_lines;
    rows.end = std::max(rows.first + 1, shape.end_line * cell_height / shape.cell_lines);
    return rows;
}

bool TextRenderer::DrawnCell::operator==(const DrawnCell& other) const {
    return valid == other.valid && ch == other.ch && look == other.look && cursor.first == other.cursor.first &&
           cursor.end == other.cursor.end;
}

void PixelBuffer::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width * height), 0);
}

void TextRenderer::Resize(CellSize cells) {
    cells_ = cells;
    Forget();
    face_ = FaceFor(cells);
    const int font_width = face_.font->width, font_height = face_.font->height;
    // Each pixel row and column shows the font rows and columns it covers;
    // shrunk, a pixel is lit when any of them is, so no line is lost.
    stretch_rows_.resize(static_cast<size_t>(cells.height));
    stretch_columns_.resize(static_cast<size_t>(cells.width));
    for (int y = 0; y < cells.height; ++y) {
        int first = y * font_height / cells.height;
        int end = std::max(first + 1, (y + 1) * font_height / cells.height);
        stretch_rows_[static_cast<size_t>(y)] = {first, end};
    }
    for (int x = 0; x < cells.width; ++x) {
        int first = x * font_width / cells.width;
        int end = std::max(first + 1, (x + 1) * font_width / cells.width);
        stretch_columns_[static_cast<size_t>(x)] = static_cast<uint16_t>((0xFFFF >> first) & ~(0xFFFF >> end));
    }
    face_rows_.assign(static_cast<size_t>(cells.height), -1);
    face_columns_.assign(static_cast<size_t>(cells.width), 0);
    if (face_.scale == 0) return;
    for (int y = face_.top; y < cells.height && (y - face_.top) / face_.scale < font_height; ++y) {
        face_rows_[static_cast<size_t>(y)] = (y - face_.top) / face_.scale;
    }
    for (int x = face_.left; x < cells.width && (x - face_.left) / face_.scale < font_width; ++x) {
        face_columns_[static_cast<size_t>(x)] = static_cast<uint16_t>(0x8000 >> ((x - face_.left) / face_.scale));
    }
}

void TextRenderer::Forget() {
    for (auto& cell : drawn_) cell.valid = false;
}

void TextRenderer::DrawCell(int column, int row, const DrawnCell& cell, const PixelTarget& target) const {
    const Cp437Font& font = *face_.font;
    uint8_t* const first_row = target.pixels + static_cast<ptrdiff_t>(row * cells_.height - target.y) * target.pitch +
                               static_cast<ptrdiff_t>(column * cells_.width - target.x) * 4;
    // A cell too small for every font is drawn stretched (shrunk).
    bool stretched = IsStretched(cell.ch) || face_.scale == 0;
    // An MDA underlines on the 13th of its 14 lines.
    const int underline_first = cells_.height * 12 / 14;
    const int underline_end = underline_first + std::max(1, cells_.height / 16);
    const uint32_t foreground = cell.look.ForegroundRgb() | target.alpha;
    const uint32_t background = cell.look.BackgroundRgb() | target.alpha;
    for (int y = 0; y < cells_.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(first_row + static_cast<ptrdiff_t>(y) * target.pitch);
        bool cursor_row = y >= cell.cursor.first && y < cell.cursor.end;
        bool underline_here = cell.look.underline && y >= underline_first && y < underline_end;
        if (cursor_row || underline_here) {
            std::fill(out, out + cells_.width, foreground);
            continue;
        }
        if (stretched) {
            uint16_t bits = 0;
            auto [first, end] = stretch_rows_[static_cast<size_t>(y)];
            for (int font_y = first; font_y < end; ++font_y) bits |= font.Row(cell.ch, font_y);
            for (int x = 0; x < cells_.width; ++x) {
                bool lit = (bits & stretch_columns_[static_cast<size_t>(x)]) != 0;
                out[x] = lit ? foreground : background;
            }
            continue;
        }
        const int font_y = face_rows_[static_cast<size_t>(y)];
        if (font_y < 0) {
            std::fill(out, out + cells_.width, background);
            continue;
        }
        const uint16_t bits = font.Row(cell.ch, font_y);
        for (int x = 0; x < cells_.width; ++x) {
            out[x] = (bits & face_columns_[static_cast<size_t>(x)]) != 0 ? foreground : background;
        }
    }
}

PixelRect TextRenderer::Take(const console::TextScreen& screen, bool blink_visible, bool cursor_visible) {
    int left = console::TextScreen::kColumns, top = console::TextScreen::kRows, right = -1, bottom = -1;
    for (int row = 0; row < console::TextScreen::kRows; ++row) {
        for (int column = 0; column < console::TextScreen::kColumns; ++column) {
            DrawnCell cell;
            cell.valid = true;
            cell.ch = screen.Char(column, row);
            cell.look = console::LookOfAttribute(screen.Attr(column, row), screen.display);
            if (!cell.look.visible || (cell.look.blinks && !blink_visible)) {
                cell.ch = ' ';
                cell.look.underline = false;
            }
            if (cursor_visible && screen.cursor_visible && column == screen.cursor_column && row == screen.cursor_row) {
                cell.cursor = CursorRowsOf(console::CursorShapeOf(screen.cursor_start, screen.cursor_end), cells_.height);
            }
            const size_t at = static_cast<size_t>(row * console::TextScreen::kColumns + column);
            taken_[at] = cell;
            if (drawn_[at] == cell) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0) return {};
    return {left * cells_.width, top * cells_.height, (right - left + 1) * cells_.width,
            (bottom - top + 1) * cells_.height};
}

void TextRenderer::DrawChanged(const PixelTarget& target) {
    for (int row = 0; row < console::TextScreen::kRows; ++row) {
        for (int column = 0; column < console::TextScreen::kColumns; ++column) {
            const size_t at = static_cast<size_t>(row * console::TextScreen::kColumns + column);
            if (drawn_[at] == taken_[at]) continue;
            drawn_[at] = taken_[at];
            DrawCell(column, row, taken_[at], target);
        }
    }
}

void TextRenderer::DrawWithin(const PixelTarget& target, PixelRect rect) {
    if (rect.Empty()) return;
    const int first_row = rect.y / cells_.height, end_row = (rect.y + rect.height) / cells_.height;
    const int first_column = rect.x / cells_.width, end_column = (rect.x + rect.width) / cells_.width;
    for (int row = first_row; row < end_row; ++row) {
        for (int column = first_column; column < end_column; ++column) {
            const size_t at = static_cast<size_t>(row * console::TextScreen::kColumns + column);
            drawn_[at] = taken_[at];
            DrawCell(column, row, taken_[at], target);
        }
    }
}

}  // namespace hosts
