#pragma once

// Reads back a rendered speaker signal: its square-wave half-periods sorted
// into the tones a test expects, so pulses can be counted and timed.

#include <cstdint>
#include <vector>

namespace window_test {

// A run of half-waves of one expected tone: one pulse as the speaker played it.
struct Pulse {
    int tone = -1;          // index into the expected tones
    int64_t first_sample = 0;
    int64_t samples = 0;
};

struct PulseAnalysis {
    std::vector<Pulse> pulses;
    // Per expected tone, the frequency measured over the inner half-waves of
    // all its pulses (the first and last of a pulse may be cut short).
    std::vector<double> measured_hz;
    int64_t first_sound = -1;  // first and last sample that is not silent
    int64_t last_sound = -1;
};

// Each half-wave is given the expected tone whose half-period it has, to
// within a sample; one of no such tone goes with the tone after it (it is
// mostly that tone's first half-wave), and silence breaks pulses.
PulseAnalysis FindPulses(const std::vector<int16_t>& signal, int sample_rate_hz,
                         const std::vector<double>& expected_hz);

}  // namespace window_test
