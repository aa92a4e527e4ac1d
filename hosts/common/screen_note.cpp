#include "hosts/common/screen_note.h"

#include <algorithm>

namespace hosts {

namespace {

constexpr uint8_t kNoteAttribute = 0x4F;  // bright white on red
constexpr int kLastRow = 23;              // 0-based: the screen's row 24
constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr uint8_t kHorizontal = 205, kVertical = 186;

void Put(std::array<uint8_t, console::TextScreen::kBytes>& cells, int column, int row, uint8_t character) {
    const auto at = static_cast<size_t>((row * console::TextScreen::kColumns + column) * 2);
    cells[at] = character;
    cells[at + 1] = kNoteAttribute;
}

}  // namespace

void LayNoteOver(std::array<uint8_t, console::TextScreen::kBytes>& cells, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    constexpr int kColumns = console::TextScreen::kColumns;
    // A blank and the frame on each side.
    constexpr size_t kWidest = kColumns - 4;
    size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, std::min(line.size(), kWidest));
    const int rows = static_cast<int>(std::min<size_t>(lines.size(), kLastRow - 1));
    const int width = static_cast<int>(widest) + 4;
    const int left = (kColumns - width) / 2;
    const int top = kLastRow - rows - 1;
    for (int row = top; row <= kLastRow; ++row) {
        for (int column = left; column < left + width; ++column) {
            const bool edge_row = row == top || row == kLastRow;
            const bool edge_column = column == left || column == left + width - 1;
            uint8_t character = ' ';
            if (edge_row && edge_column) {
                character = row == top ? (column == left ? kTopLeft : kTopRight)
                                       : (column == left ? kBottomLeft : kBottomRight);
            } else if (edge_row) {
                character = kHorizontal;
            } else if (edge_column) {
                character = kVertical;
            }
            Put(cells, column, row, character);
        }
    }
    for (int index = 0; index < rows; ++index) {
        const std::string& line = lines[static_cast<size_t>(index)];
        const int length = static_cast<int>(std::min(line.size(), kWidest));
        const int from = left + 2 + (static_cast<int>(widest) - length) / 2;
        for (int i = 0; i < length; ++i) {
            Put(cells, from + i, top + 1 + index, static_cast<uint8_t>(line[static_cast<size_t>(i)]));
        }
    }
}

}  // namespace hosts
