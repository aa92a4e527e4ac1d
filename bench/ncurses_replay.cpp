// The least an ncurses program writes for a sequence of screens: reads the
// headless bench's `screen` and `attrs` answers (25 lines of text, then 25
// lines of attributes, per screen), draws each screen with ncurses in the 16
// ANSI colours, and says how many bytes it wrote after the first screen.
//
//   TERM=xterm-256color bench_ncurses_replay SCREENS OUTPUT
//
// OUTPUT receives the terminal bytes; the count goes to standard output.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "ncurses_screens.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_ncurses_replay SCREENS OUTPUT\n";
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::vector<bench::Screen> screens = bench::ReadScreens(argv[1]);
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
    bench::ScreenPainter painter;

    long after_first = 0;
    for (size_t index = 0; index < screens.size(); ++index) {
        painter.Paint(screens[index]);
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
