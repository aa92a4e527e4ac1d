#include "hosts/common/screen_note.h"

#include <algorithm>

namespace hosts {

namespace {

constexpr uint8_t kNoteAttribute = 0x4F;  // bright white on red

}  // namespace

void LayNoteOver(std::array<uint8_t, console::TextScreen::kBytes>& cells, const std::vector<std::string>& lines) {
    constexpr int kColumns = console::TextScreen::kColumns;
    const int rows = static_cast<int>(std::min<size_t>(lines.size(), kNoteRows));
    // From row 23 down: a note of two lines leaves the prompt's row alone.
    const int top = console::TextScreen::kRows - kNoteRows;
    for (int index = 0; index < rows; ++index) {
        const std::string& line = lines[static_cast<size_t>(index)];
        const int length = static_cast<int>(std::min<size_t>(line.size(), kColumns));
        const int from = (kColumns - length) / 2;
        for (int column = 0; column < kColumns; ++column) {
            const auto at = static_cast<size_t>(((top + index) * kColumns + column) * 2);
            const bool in_text = column >= from && column < from + length;
            cells[at] = in_text ? static_cast<uint8_t>(line[static_cast<size_t>(column - from)]) : ' ';
            cells[at + 1] = kNoteAttribute;
        }
    }
}

}  // namespace hosts
