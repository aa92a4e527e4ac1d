// How long one pass of the running clock takes. The clock loses a tenth only
// when a pass outlasts a timer tick (54.9 ms), so each case reports
// passes_per_tick: how many such passes fit in one tick on this machine.
//
//   build/bench/bench_game_clock

#include <benchmark/benchmark.h>

#include <chrono>

#include "console/keyboard.h"
#include "scoreboard/board.h"
#include "scoreboard/game_clock.h"
#include "scoreboard/program.h"
#include "scoreboard/scoreboard_state.h"
#include "scoreboard/scoring.h"
#include "support/pc/virtual_host.h"
#include "toolkit/key_poll.h"

namespace {

using scoreboard::State;

constexpr double kTickSeconds = 65536.0 / 1193182.0;

// One pass of the running clock's inner loop as RunClock makes it, with the
// tenth forced to have changed so that the tick always draws.
void RunPasses(benchmark::State& state, bool carry_into_every_digit, bool score) {
    support::PcFixture pc;
    scoreboard::StartFresh();
    scoreboard::ConfigureDisplay();
    scoreboard::DrawBoard();
    State.CountUp = true;
    State.ClockRunning = true;

    bool stop = false;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // 09:59.9 carries into all four large digits; 00:00.0 draws the tenths alone.
        State.ClockDigit = carry_into_every_digit ? std::array<int16_t, 5>{0, 0, 9, 5, 9}
                                                  : std::array<int16_t, 5>{0, 0, 0, 0, 0};
        State.Tenths = carry_into_every_digit ? 9 : 0;
        State.ShownDigit = State.ClockDigit;
        State.ScoreHoldOff = 0;
        State.HomeScore = 0;
        State.Key.ShiftFlags = score ? console::shift_bit::kLeftShift : 0;
        int16_t last_tenth = -1;

        toolkit::PollKey(State.Key);
        scoreboard::ReadClock();
        scoreboard::TickUp(last_tenth, stop);
        State.Key.Ch = ' ';
        if (score) State.Key.ShiftFlags = console::shift_bit::kLeftShift;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    state.counters["passes_per_tick"] = static_cast<double>(state.iterations()) * kTickSeconds / elapsed.count();
}

// The usual pass: the tenths digit alone.
void TenthOnly(benchmark::State& state) { RunPasses(state, false, false); }
BENCHMARK(TenthOnly);

// The heaviest pass: 09:59.9 to 10:00.0 redraws all four large digits, and a
// held Shift redraws a score in the same pass.
void CarryWithScore(benchmark::State& state) { RunPasses(state, true, true); }
BENCHMARK(CarryWithScore);

}  // namespace

BENCHMARK_MAIN();
