// Screens of the headless bench drawn with ncurses, for the benchmarks that
// set the terminal host beside an ncurses program: a file of `screen` and
// `attrs` answers (25 lines of text, then 25 lines of attributes, per
// screen), and each screen drawn cell by cell in the 16 ANSI colours.

#pragma once

#include <curses.h>

#include <cwchar>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Screen {
    std::vector<std::wstring> text;
    std::vector<std::string> attributes;
};

// The text of a UTF-8 line; the locale must be a UTF-8 one.
inline std::wstring Wide(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    std::mbstate_t state{};
    const char* from = utf8.c_str();
    size_t length = std::mbsrtowcs(out.data(), &from, out.size(), &state);
    out.resize(length == static_cast<size_t>(-1) ? 0 : length);
    return out;
}

// PC colour order to the ANSI order that curses' COLOR_ numbers follow.
inline int Ansi(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc >= 8 ? 8 : 0);
}

// Every whole screen in the file, in order.
inline std::vector<Screen> ReadScreens(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    std::vector<Screen> screens;
    for (size_t at = 0; at + 2 * kRows <= lines.size(); at += 2 * kRows) {
        Screen screen;
        for (int row = 0; row < kRows; ++row) screen.text.push_back(Wide(lines[at + static_cast<size_t>(row)]));
        for (int row = 0; row < kRows; ++row) screen.attributes.push_back(lines[at + kRows + static_cast<size_t>(row)]);
        screens.push_back(std::move(screen));
    }
    return screens;
}

// Puts every cell of the screen on stdscr (refresh() sends it), making a
// colour pair for each new pair of colours. After start_color().
class ScreenPainter {
public:
    void Paint(const Screen& screen) {
        for (int row = 0; row < kRows; ++row) {
            const std::wstring& text = screen.text[static_cast<size_t>(row)];
            for (int column = 0; column < kColumns; ++column) {
                int attribute = std::stoi(
                    screen.attributes[static_cast<size_t>(row)].substr(static_cast<size_t>(column) * 2, 2), nullptr, 16);
                wchar_t ch[2] = {column < static_cast<int>(text.size()) ? text[static_cast<size_t>(column)] : L' ',
                                 L'\0'};
                cchar_t cell;
                attr_t rendition = (attribute & 0x80) ? A_BLINK : A_NORMAL;
                setcchar(&cell, ch, rendition, Pair(Ansi(attribute & 0x0F), Ansi(attribute >> 4 & 0x07)), nullptr);
                // The bottom-right cell too: curses knows how to write it
                // without scrolling.
                mvadd_wch(row, column, &cell);
            }
        }
    }

private:
    short Pair(int foreground, int background) {
        auto key = std::make_pair(foreground, background);
        auto found = pairs_.find(key);
        if (found == pairs_.end()) {
            auto number = static_cast<short>(pairs_.size() + 1);
            init_pair(number, static_cast<short>(foreground), static_cast<short>(background));
            found = pairs_.emplace(key, number).first;
        }
        return found->second;
    }

    std::map<std::pair<int, int>, short> pairs_;
};

}  // namespace bench
