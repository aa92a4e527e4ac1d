#pragma once

// What a picture of the board shows against what the emulated PC holds: the
// PC's cells as the headless bench gives them, and a screenshot's pixels
// checked cell by cell against the window's own drawing of those cells.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/x11/x_session.h"

namespace support {

struct Cells {
    std::array<uint8_t, 4000> bytes{};
    uint8_t Char(int column, int row) const { return bytes[static_cast<size_t>((row * 80 + column) * 2)]; }
    uint8_t Attr(int column, int row) const { return bytes[static_cast<size_t>((row * 80 + column) * 2 + 1)]; }
};

// The cells of the bench's 25 lines of `screen` and 25 of `attrs` from the
// line `first` of `lines` on.
Cells ParseCells(const std::vector<std::string>& lines, size_t first);

// Runs `scoreboard --frontend=headless OPTIONS` on the script and gives its output.
std::string RunBench(const std::string& script, const std::string& options = "");

// The PC's screen after the script, and after each further `step_ms`
// (count screens in all).
Cells BenchCells(const std::string& script, const std::string& options = "");
std::vector<Cells> BenchCellsEvery(const std::string& script, int step_ms, int count,
                                   const std::string& options = "");

// Where the 80x25 picture stands in a screenshot, the width of its cells
// (twice as tall), and whether it is drawn as an MDA draws.
struct Picture {
    int left = 0, top = 0, cell_width = 8;
    bool monochrome = false;
};

// The cells whose pixels are not exactly as the window's text renderer
// draws them in cells of that size (blinking characters shown, no cursor),
// each colour as the screen's depth holds it; empty when the picture shows
// the cells.
std::vector<std::string> DifferingCells(const Screenshot& shot, Picture picture, const Cells& cells);

std::string Join(const std::vector<std::string>& lines, size_t most = 10);

// Waits until the screen shows the cells where `where` says the picture
// stands (asked again at each look: a window moves, goes full screen); ""
// once it does, else the cells that still differ at the timeout.
std::string WaitForCells(XSession& x, const std::function<Picture()>& where, const Cells& cells,
                         std::chrono::milliseconds timeout);

// The running game clock a screenshot shows, as the bench's virtual ms after
// `to_enter` (a script that ends with the key starting the clock) whose
// screens it matches, the first and the last of them; searched 10 ms apart
// from around_ms - 1.5 s to around_ms + 1.5 s. Negative when none matches.
struct ClockSpan {
    double first_ms = -1;
    double last_ms = -1;
};
ClockSpan ShownClockSpanMs(const Screenshot& shot, Picture picture, const std::string& to_enter, double around_ms);
// The middle of that span.
double ShownClockMs(const Screenshot& shot, Picture picture, const std::string& to_enter, double around_ms);

}  // namespace support
