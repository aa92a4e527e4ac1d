// The anchor of the terminal host's start: the least an ncurses program does
// to show one full 80x25 frame on its terminal. It draws the first screen of
// SCREENS (the headless bench's `screen` and `attrs` answers) in the 16 ANSI
// colours, then waits for a key or a signal, as the host waits on its first
// screen.
//
//   TERM=xterm-256color bench_ncurses_first_frame SCREENS

#include <clocale>
#include <iostream>
#include <vector>

#include "ncurses_screens.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bench_ncurses_first_frame SCREENS\n";
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::vector<bench::Screen> screens = bench::ReadScreens(argv[1]);
    if (screens.empty()) {
        std::cerr << "bench_ncurses_first_frame: no screen in " << argv[1] << "\n";
        return 1;
    }
    initscr();
    start_color();
    curs_set(0);
    noecho();
    cbreak();
    bench::ScreenPainter().Paint(screens.front());
    refresh();
    getch();
    endwin();
    return 0;
}
