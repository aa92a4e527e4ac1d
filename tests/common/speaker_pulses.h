#pragma once

// The buzzer's sweeps played into a speaker in real time, as the program
// plays them: four 2 ms pulses at 1000, 1500, 2000 and 2500 Hz, each change
// stamped on the program's own timeline, so a thread woken late still makes
// every pulse exactly 2 ms.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/host.h"
#include "hosts/common/speaker.h"
#include "wave_analysis.h"

namespace sound_test {

constexpr int kSweepHz[] = {1000, 1500, 2000, 2500};

console::ToneEvent On(std::chrono::nanoseconds time, int hz);
console::ToneEvent Off(std::chrono::nanoseconds time);

// Plays `sweeps` sweeps, busy-waiting between changes as the program does,
// and returns the changes as they were made. epoch: the speaker's host epoch.
std::vector<console::ToneEvent> PlaySweeps(hosts::Speaker& speaker, std::chrono::steady_clock::time_point epoch,
                                           int sweeps);

// Opens the speaker's device with a silent change and waits until it is
// open, so that the time a starved machine takes to open it is not counted.
bool OpenWithSilence(hosts::Speaker& speaker, std::chrono::steady_clock::time_point epoch);

// Checks that every pulse `made` was heard, each sweep's tones in order and
// each pulse the program made 2 ms long exactly 96 samples (2 ms at 48 kHz),
// but for a rare one that a hold-up longer than the speaker's grace
// stretched. A pulse the program itself made longer (its thread held past
// the leeway, as on a loaded machine, so its time met the wall again) is
// rightly heard longer, and not counted against the speaker.
void ExpectExactSweeps(const PulseAnalysis& analysis, const std::vector<console::ToneEvent>& made);

// A file of 16-bit samples in the machine's order.
std::vector<int16_t> ReadSamples(const std::string& path);

}  // namespace sound_test
