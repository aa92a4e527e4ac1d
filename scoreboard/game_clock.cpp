#include "scoreboard/game_clock.h"

#include "console/console.h"
#include "scoreboard/board.h"
#include "scoreboard/buzzer.h"
#include "scoreboard/scoreboard_state.h"
#include "scoreboard/scoring.h"
#include "toolkit/adapter.h"
#include "toolkit/key_poll.h"
#include "toolkit/text_placement.h"

namespace scoreboard {

namespace {


// The tenth of a second that the system time shows now.
int16_t PresentTenth() { return static_cast<int16_t>(State.Hundredths / 10); }

// Only the large digits that changed are drawn again, so that a pass of the
// running clock stays short.
void RedrawChangedDigits() {
    for (int i = 1; i <= 4; ++i) {
        if (State.ClockDigit[i] != State.ShownDigit[i]) {
            DrawClockDigit(kClockPosition[i], toolkit::ColorRole::Board, State.ClockDigit[i]);
            State.ShownDigit[i] = State.ClockDigit[i];
        }
    }
}

}  // namespace

bool ClockAtZero() {
    const auto& digit = State.ClockDigit;
    return digit[1] == 0 && digit[2] == 0 && digit[3] == 0 && digit[4] == 0 && State.Tenths == 0;
}

bool ClockAtLimit() {
    const auto& digit = State.ClockDigit;
    return digit[1] == 9 && digit[2] == 9 && digit[3] == 5 && digit[4] == 9 && State.Tenths == 9;
}

// The clock moves one tenth for each change of the system time's tenth, not
// for each tenth that has passed: a pass held up long enough to miss a change
// loses that tenth.
void TickUp(int16_t& last_tenth, bool& stop) {
    const int16_t tenth = PresentTenth();
    if (tenth != last_tenth) {
        last_tenth = tenth;
        if (State.Tenths <= 8) {
            ++State.Tenths;
            DrawTenths();
            if (ClockAtLimit()) stop = true;
        } else {
            State.Tenths = 0;
            DrawTenths();
            auto& digit = State.ClockDigit;
            bool carry = true;
            if (digit[4] == 9) {
                digit[4] = 0;
            } else {
                ++digit[4];
                carry = false;
            }
            if (carry) {
                if (digit[3] == 5) {
                    digit[3] = 0;
                } else {
                    ++digit[3];
                    carry = false;
                }
            }
            if (carry) {
                if (digit[2] == 9) {
                    digit[2] = 0;
                } else {
                    ++digit[2];
                    carry = false;
                }
            }
            if (carry) ++digit[1];
            RedrawChangedDigits();
        }
    }
    CheckScoringKeys();
}

void TickDown(int16_t& last_tenth, bool& stop) {
    const int16_t tenth = PresentTenth();
    if (tenth != last_tenth) {
        last_tenth = tenth;
        if (State.Tenths >= 1) {
            --State.Tenths;
            DrawTenths();
            if (State.Tenths == 0 && ClockAtZero()) stop = true;
        } else {
            State.Tenths = 9;
            DrawTenths();
            auto& digit = State.ClockDigit;
            bool borrow = true;
            if (digit[4] != 0) {
                --digit[4];
                borrow = false;
            } else {
                digit[4] = 9;
            }
            if (borrow) {
                if (digit[3] != 0) {
                    --digit[3];
                    borrow = false;
                } else {
                    digit[3] = 5;
                }
            }
            if (borrow) {
                if (digit[2] != 0) {
                    --digit[2];
                    borrow = false;
                } else {
                    digit[2] = 9;
                }
            }
            if (borrow) --digit[1];
            RedrawChangedDigits();
        }
    }
    CheckScoringKeys();
}

void RunClock() {
    toolkit::SetColorRole(toolkit::ColorRole::Prompt);
    toolkit::WriteAt(1, 25, "         ");  // hides the help hint while the clock runs

    bool stop = false;
    State.ClockRunning = true;

    // Both scores drawn again as they stand.
    --State.HomeScore;
    ChangeScore(kHomeUnits, State.HomeScore, true);
    --State.VisitorScore;
    ChangeScore(kVisitorUnits, State.VisitorScore, true);

    State.ShownDigit = State.ClockDigit;
    State.ScoreHoldOff = 0;

    ReadClock();
    int16_t last_tenth = PresentTenth();

    // The blank glyph lights no cell, so its role does not matter.
    if (State.ClockDigit[1] == 0) DrawClockGlyph(kClockPosition[1], toolkit::ColorRole::Board, BigDigitFont[0]);

    // A key taken by a poll is acted on by the next pass that finds no key
    // waiting, after that pass's tick: of two keys waiting, only the second
    // acts. Only - and P do anything; every other key is taken and dropped.
    while (!stop) {
        if (ClockAtZero() && !State.CountUp) stop = true;
        if (ClockAtLimit() && State.CountUp) stop = true;
        // Once the clock runs, its end is the clock's own and sounds the
        // buzzer, whichever key started it.
        if (!stop) State.BuzzerHushed = false;
        while (true) {
            if (toolkit::PollKey(State.Key)) break;
            if (stop) break;
            ReadClock();
            if (State.CountUp) {
                TickUp(last_tenth, stop);
            } else {
                TickDown(last_tenth, stop);
            }
            const uint8_t command = console::UpperCaseChar(State.Key.Ch);
            if (command == '-') {
                stop = true;
            } else if (command == 'P') {
                NextPeriod();
            }
            State.Key.Ch = ' ';  // so that the key just handled is not handled again
        }
    }
    StopClock();
}

void StopClock() {
    toolkit::SetColorRole(toolkit::ColorRole::Prompt);
    toolkit::WriteAt(1, 25, "F1-Help          ");
    State.ClockRunning = false;
    if (ClockAtZero() || ClockAtLimit()) {
        // The tens-of-minutes 0 was blank during the run; a clock stopped by -
        // elsewhere keeps it blank until the clock is next set or reset.
        if (!State.CountUp && ClockAtZero()) {
            DrawClockGlyph(kClockPosition[1], toolkit::ColorRole::Board, BigDigitFont[1]);
        }
        SoundBuzzer();
    }
}

void ResetClock() {
    for (int i = 1; i <= 4; ++i) DrawClockGlyph(kClockPosition[i], toolkit::ColorRole::Board, BigDigitFont[1]);
    State.Tenths = 0;
    DrawTenths();
    for (int i = 1; i <= 4; ++i) State.ClockDigit[i] = 0;
    State.ShownDigit = State.ClockDigit;
}

}  // namespace scoreboard
