#include "scoreboard/game_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fake_pc.h"
#include "scoreboard/scoreboard_state.h"

namespace {

using namespace std::chrono_literals;
using scoreboard::State;

struct StallCase {
    const char* what;
    bool count_up;
    std::array<int16_t, 5> start;  // digits 1..4; element 0 unused
    int16_t start_tenths;
    std::vector<std::chrono::milliseconds> stalls;  // one every tenth wait in the host
    std::chrono::milliseconds run;                  // the clock's own time to its end
};

// Held up while it runs (the process stopped, or starved on a busy machine),
// the clock counts every tenth it missed once it runs again, so it reaches
// its end when the wall clock says, not late by the stalls.
TEST(RunClock, KeepsTheWallClockThroughStalls) {
    const StallCase cases[] = {
        {"down, five stalls of 0.3 s", false, {0, 0, 0, 0, 5}, 0, {300ms, 300ms, 300ms, 300ms, 300ms}, 5000ms},
        {"down, one stall of 2 s", false, {0, 0, 0, 0, 5}, 0, {2000ms}, 5000ms},
        {"down, no stall", false, {0, 0, 0, 0, 5}, 0, {}, 5000ms},
        {"up, stalls of 0.1 to 1.5 s", true, {0, 9, 9, 5, 5}, 0, {100ms, 1500ms, 700ms}, 4900ms},
    };
    for (const StallCase& c : cases) {
        scoreboard_test::BoardPc pc;
        State.BuzzerOn = false;
        State.CountUp = c.count_up;
        State.ClockDigit = c.start;
        State.Tenths = c.start_tenths;
        int waits = 0;
        size_t next_stall = 0;
        pc.host.on_wait = [&] {
            if (++waits % 10 == 0 && next_stall < c.stalls.size()) pc.host.now += c.stalls[next_stall++];
        };
        scoreboard::RunClock();
        EXPECT_EQ(next_stall, c.stalls.size()) << c.what << ": not every stall came";
        // The clock starts on a tick at 0 and moves at each change of the
        // time's tenth; the end comes on the first tick past its run, a tick
        // (55 ms) at most after it.
        EXPECT_GE(pc.host.now, c.run) << c.what;
        EXPECT_LT(pc.host.now, c.run + 56ms) << c.what;
    }
}

}  // namespace
