#include "toolkit/text_placement.h"

#include "console/console.h"

namespace toolkit {

std::string RepeatChar(uint8_t character, int n) {
    if (n <= 0) return {};
    return std::string(static_cast<size_t>(n), static_cast<char>(character));
}

void WriteAt(int column, int row, std::string_view text) {
    console::MoveCursor(column, row);
    console::WriteText(text);
}

void WriteCentered(int row, std::string_view text) {
    const int length = static_cast<int>(text.size());
    console::MoveCursor(40 - length / 2, row);
    console::WriteText(text);
}

void CursorLeft(int n) {
    console::MoveCursor(console::CursorColumn() - n, console::CursorRow());
}

}  // namespace toolkit
