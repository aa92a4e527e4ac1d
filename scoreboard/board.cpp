#include "scoreboard/board.h"

#include <string>

#include "console/console.h"
#include "scoreboard/scoreboard_state.h"

namespace scoreboard {

namespace {

constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kLowerHalfBlock = 220;

bool Lit(const Glyph& glyph, int row, int column) { return glyph[(row - 1) * 3 + (column - 1)] != 0; }

void WriteBlocks(int column, int row, int count) {
    console::MoveCursor(column, row);
    for (int i = 0; i < count; ++i) console::WriteChar(kFullBlock);
}

}  // namespace

// Each glyph is written row by row, top to bottom: "#" lit, "." unlit.
// The 6 has no top bar and the 9 no bottom bar, as the board has always shown them.
const std::array<Glyph, 11> BigDigitFont{{
    // blank
    {0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0},
    // 0: ### #.# #.# #.# ###
    {1, 1, 1,  1, 0, 1,  1, 0, 1,  1, 0, 1,  1, 1, 1},
    // 1: ..# ..# ..# ..# ..#
    {0, 0, 1,  0, 0, 1,  0, 0, 1,  0, 0, 1,  0, 0, 1},
    // 2: ### ..# ### #.. ###
    {1, 1, 1,  0, 0, 1,  1, 1, 1,  1, 0, 0,  1, 1, 1},
    // 3: ### ..# ### ..# ###
    {1, 1, 1,  0, 0, 1,  1, 1, 1,  0, 0, 1,  1, 1, 1},
    // 4: #.# #.# ### ..# ..#
    {1, 0, 1,  1, 0, 1,  1, 1, 1,  0, 0, 1,  0, 0, 1},
    // 5: ### #.. ### ..# ###
    {1, 1, 1,  1, 0, 0,  1, 1, 1,  0, 0, 1,  1, 1, 1},
    // 6: #.. #.. ### #.# ###
    {1, 0, 0,  1, 0, 0,  1, 1, 1,  1, 0, 1,  1, 1, 1},
    // 7: ### ..# ..# ..# ..#
    {1, 1, 1,  0, 0, 1,  0, 0, 1,  0, 0, 1,  0, 0, 1},
    // 8: ### #.# ### #.# ###
    {1, 1, 1,  1, 0, 1,  1, 1, 1,  1, 0, 1,  1, 1, 1},
    // 9: ### #.# ### ..# ..#
    {1, 1, 1,  1, 0, 1,  1, 1, 1,  0, 0, 1,  0, 0, 1},
}};

// A clock cell is four columns by three rows of full blocks; an unlit cell is
// a black block, so a glyph always covers whatever the position showed.
void DrawClockGlyph(int16_t x, toolkit::ColorRole role, Glyph glyph) {
    for (int k = 1; k <= 3; ++k) {
        for (int r = 1; r <= 5; ++r) {
            if (Lit(glyph, r, k)) {
                toolkit::SetColorRole(role);
            } else {
                console::SetForeground(0);
            }
            for (int line = 0; line < 3; ++line) WriteBlocks(x + 4 * k, 3 * r + 5 + line, 4);
        }
    }
}

// A score cell is two full blocks on one row.
void DrawScoreGlyph(int16_t x, toolkit::ColorRole role, Glyph glyph) {
    for (int k = 1; k <= 3; ++k) {
        for (int r = 1; r <= 5; ++r) {
            if (!Lit(glyph, r, k)) {
                console::SetForeground(0);
            } else if (!toolkit::ColorMode && role == toolkit::ColorRole::HomeScore) {
                // Role 4 is plain in monochrome; the home score is shown
                // bright like the visitors'.
                console::SetForeground(15);
            } else {
                toolkit::SetColorRole(role);
            }
            WriteBlocks(x + 2 * k, r, 2);
        }
    }
}

void DrawClockDigit(int16_t x, toolkit::ColorRole role, int16_t value) {
    if (value >= 0 && value <= 9) DrawClockGlyph(x, role, BigDigitFont[value + 1]);
    // A running clock never shows a leading zero of the minutes.
    if (State.ClockRunning && x == kClockPosition[1] && State.ClockDigit[1] == 0) {
        DrawClockGlyph(kClockPosition[1], role, BigDigitFont[0]);
    }
}

void DrawScoreDigit(int16_t value, int16_t x, toolkit::ColorRole role) {
    if (value == 0) {
        // A 0 in the hundreds (14, 54) is blank; in the tens and units it shows,
        // so a score always has at least two digits.
        const bool blank = x < 22 || (x >= 31 && x <= 61);
        DrawScoreGlyph(x, role, BigDigitFont[blank ? 0 : 1]);
    } else if (value >= 1 && value <= 9) {
        DrawScoreGlyph(x, role, BigDigitFont[value + 1]);
    }
}

void ChangeScore(int16_t x, int16_t& score, bool up) {
    const toolkit::ColorRole role = x == kHomeUnits ? toolkit::ColorRole::HomeScore : toolkit::ColorRole::VisitorScore;
    if (up) {
        // The board has three digits: a score stops at 999 rather than show
        // a value it does not hold.
        if (score < kHighestScore) ++score;
    } else if (score > 0) {
        --score;
    }
    // C++ division truncates, as the board's arithmetic always has.
    DrawScoreDigit(static_cast<int16_t>(score / 100), static_cast<int16_t>(x - 16), role);
    DrawScoreDigit(static_cast<int16_t>(score % 100 / 10), static_cast<int16_t>(x - 8), role);
    DrawScoreDigit(static_cast<int16_t>(score % 10), x, role);
}

void DrawTenths() {
    toolkit::SetColorRole(toolkit::ColorRole::Board);
    console::MoveCursor(76, 22);
    console::WriteChar('.');
    console::WriteText(std::to_string(State.Tenths));
}

void NextPeriod() {
    State.Period = State.Period == 4 ? int16_t{1} : static_cast<int16_t>(State.Period + 1);
    toolkit::SetColorRole(toolkit::ColorRole::PeriodMarker);
    console::MoveCursor(State.Period * 10 + 14, 25);
    for (int i = 0; i < 3; ++i) console::WriteChar(kLowerHalfBlock);
    // Going from 4 back to 1 wipes the markers of periods 2 to 4.
    console::ClearToLineEnd();
}

void DrawBoard() {
    // The time clock is reset whole, its tenths included.
    State.Tenths = 0;
    State.Period = 0;
    State.HomeScore = 0;
    State.VisitorScore = 0;
    for (int i = 1; i <= 4; ++i) State.ClockDigit[i] = 0;
    State.ShownDigit = State.ClockDigit;

    toolkit::SetColorRole(toolkit::ColorRole::Board);
    console::ClearWindow();

    toolkit::SetColorRole(toolkit::ColorRole::Prompt);
    console::MoveCursor(1, 6);
    for (int i = 0; i < 80; ++i) console::WriteChar(kLowerHalfBlock);
    for (int row = 1; row <= 6; ++row) WriteBlocks(40, row, 1);
    console::MoveCursor(1, 24);
    for (int i = 0; i < 80; ++i) console::WriteChar(kLowerHalfBlock);

    NextPeriod();

    toolkit::SetColorRole(toolkit::ColorRole::Board);
    WriteBlocks(39, 13, 2);
    WriteBlocks(39, 17, 2);

    console::MoveCursor(2, 5);
    console::WriteText(State.HomeName);
    console::MoveCursor(42, 5);
    console::WriteText(State.VisitorName);

    DrawScoreGlyph(kHomeUnits, toolkit::ColorRole::HomeScore, BigDigitFont[1]);
    DrawScoreGlyph(kHomeUnits - 8, toolkit::ColorRole::HomeScore, BigDigitFont[1]);
    DrawScoreGlyph(kVisitorUnits, toolkit::ColorRole::VisitorScore, BigDigitFont[1]);
    DrawScoreGlyph(kVisitorUnits - 8, toolkit::ColorRole::VisitorScore, BigDigitFont[1]);

    for (int i = 1; i <= 4; ++i) DrawClockGlyph(kClockPosition[i], toolkit::ColorRole::Board, BigDigitFont[1]);

    DrawTenths();

    toolkit::SetColorRole(toolkit::ColorRole::Prompt);
    console::MoveCursor(1, 25);
    console::WriteText("F1-Help           ");
}

}  // namespace scoreboard
