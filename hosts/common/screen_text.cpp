#include "hosts/common/screen_text.h"

#include <cstdio>

#include "console/cp437.h"

namespace hosts {

using console::TextScreen;

void AppendScreenLines(std::string& out, const TextScreen& screen) {
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) console::AppendUtf8(out, screen.Char(column, row));
        out += '\n';
    }
}

void AppendAttrLines(std::string& out, const TextScreen& screen) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const uint8_t attribute = screen.Attr(column, row);
            out += kHex[attribute >> 4];
            out += kHex[attribute & 0x0F];
        }
        out += '\n';
    }
}

void AppendCursorLine(std::string& out, const TextScreen& screen) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %d %s %d %d\n", screen.cursor_column + 1, screen.cursor_row + 1,
                  screen.cursor_visible ? "shown" : "hidden", screen.cursor_start, screen.cursor_end);
    out += buffer;
}

}  // namespace hosts
