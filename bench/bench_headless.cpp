// How fast the headless bench runs whole games in virtual time. Each case
// reports virtual_per_real: seconds of game per second of this machine, so
// the cases stand side by side whatever else the machine is doing.
//
//   build/bench/bench_headless

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/run_on_pc.h"
#include "hosts/headless/headless_host.h"

namespace {

constexpr int kGameMinutes = 20;

void RunScript(benchmark::State& state, const std::string& script, double virtual_seconds) {
    app::CommandLine command_line;
    for (auto _ : state) {
        std::istringstream in(script);
        std::ostringstream out;
        std::ostringstream err;
        hosts::HeadlessHost bench(in, out, err, std::chrono::hours(12));
        int exit_code = app::RunOnPc(bench, command_line, std::chrono::hours(12), 10'000'000);
        if (!bench.ScriptDone()) exit_code = bench.Finish(exit_code);
        if (exit_code != 0) state.SkipWithError(("exit code " + std::to_string(exit_code) + ": " + err.str()).c_str());
        benchmark::DoNotOptimize(out.str());
    }
    state.counters["virtual_per_real"] =
        benchmark::Counter(virtual_seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The board standing idle for a whole game.
void IdleBoard(benchmark::State& state) {
    std::string script = "key Enter\nwait " + std::to_string(kGameMinutes * 60'000) + "\nkey Ctrl-Q\n";
    RunScript(state, script, kGameMinutes * 60.0);
}
BENCHMARK(IdleBoard)->Unit(benchmark::kMillisecond);

// A 20-minute countdown set in the editor, with both teams scoring by Shift
// every few seconds, run to its end and the buzzer.
void CountdownWithScoring(benchmark::State& state) {
    std::string script = "key Enter\n"
                         "key F2 Left Left Left Up Up Esc\n"  // 20:00
                         "key Enter\n";
    for (int second = 0; second < kGameMinutes * 60; second += 5) {
        script += second % 10 == 0 ? "hold lshift\nwait 400\nrelease lshift\n" : "hold rshift\nwait 400\nrelease rshift\n";
        script += "wait 4600\n";
    }
    script += "wait 30000\nkey Ctrl-Q\n";
    RunScript(state, script, kGameMinutes * 60.0 + 30.0);
}
BENCHMARK(CountdownWithScoring)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
