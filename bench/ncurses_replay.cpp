// The least an ncurses program writes for a sequence of screens: reads the
// headless bench's `screen` and `attrs` answers (25 lines of text, then 25
// lines of attributes, per screen), draws each screen with ncurses in the 16
// ANSI colours, and says how many bytes it wrote after the first screen.
//
//   TERM=xterm-256color bench_ncurses_replay SCREENS OUTPUT
//
// OUTPUT receives the terminal bytes; the count goes to standard output.

#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Screen {
    std::vector<std::wstring> text;
    std::vector<std::string> attributes;
};

std::wstring Wide(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    std::mbstate_t state{};
    const char* from = utf8.c_str();
    size_t length = std::mbsrtowcs(out.data(), &from, out.size(), &state);
    out.resize(length == static_cast<size_t>(-1) ? 0 : length);
    return out;
}

// PC colour order to the ANSI order that curses' COLOR_ numbers follow.
int Ansi(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc >= 8 ? 8 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_ncurses_replay SCREENS OUTPUT\n";
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    std::ifstream in(argv[1]);
    std::vector<Screen> screens;
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    for (size_t at = 0; at + 2 * kRows <= lines.size(); at += 2 * kRows) {
        Screen screen;
        for (int row = 0; row < kRows; ++row) screen.text.push_back(Wide(lines[at + static_cast<size_t>(row)]));
        for (int row = 0; row < kRows; ++row) screen.attributes.push_back(lines[at + kRows + static_cast<size_t>(row)]);
        screens.push_back(std::move(screen));
    }
    if (screens.empty()) {
        std::cerr << "bench_ncurses_replay: no screens in " << argv[1] << "\n";
        return 1;
    }

    FILE* out = std::fopen(argv[2], "w");
    FILE* input = std::fopen("/dev/null", "r");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    SCREEN* terminal = newterm(nullptr, out, input);
    if (!terminal) {
        std::cerr << "bench_ncurses_replay: no terminal description for TERM\n";
        return 1;
    }
    set_term(terminal);
    start_color();
    curs_set(0);
    leaveok(stdscr, TRUE);  // no cursor parked after each refresh: the least it writes
    std::map<std::pair<int, int>, short> pairs;

    long after_first = 0;
    for (size_t index = 0; index < screens.size(); ++index) {
        const Screen& screen = screens[index];
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                int attribute = std::stoi(screen.attributes[static_cast<size_t>(row)].substr(
                                              static_cast<size_t>(column) * 2, 2), nullptr, 16);
                auto key = std::make_pair(Ansi(attribute & 0x0F), Ansi(attribute >> 4 & 0x07));
                auto found = pairs.find(key);
                if (found == pairs.end()) {
                    auto number = static_cast<short>(pairs.size() + 1);
                    init_pair(number, static_cast<short>(key.first), static_cast<short>(key.second));
                    found = pairs.emplace(key, number).first;
                }
                wchar_t ch[2] = {column < static_cast<int>(screen.text[static_cast<size_t>(row)].size())
                                     ? screen.text[static_cast<size_t>(row)][static_cast<size_t>(column)]
                                     : L' ',
                                 L'\0'};
                cchar_t cell;
                attr_t rendition = (attribute & 0x80) ? A_BLINK : A_NORMAL;
                setcchar(&cell, ch, rendition, found->second, nullptr);
                // The bottom-right cell too: curses knows how to write it
                // without scrolling.
                mvadd_wch(row, column, &cell);
            }
        }
        refresh();
        std::fflush(out);
        if (index == 0) after_first = std::ftell(out);
    }
    long total = std::ftell(out);
    endwin();
    delscreen(terminal);
    std::fclose(out);
    std::printf("%ld\n", total - after_first);
    return 0;
}
