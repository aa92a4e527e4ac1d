#pragma once

// Reads back a rendered speaker signal: its square-wave half-periods sorted
// into the tones a test expects, so pulses can be counted and timed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound_test {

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

// How a train of pulses in sweeps (tone 0, 1, ... in turn) kept to its
// length: what the program controls, whatever the scheduler did.
struct PulseExactness {
    size_t pulses = 0;
    // Pulses not of the tone after the one before, where both are exact: a
    // pulse stretched by a hold-up longer than the speaker's leeway (the
    // sound then follows the wall) may leave a sliver that reads as another
    // tone, which is no fault of the order.
    size_t out_of_order = 0;
    size_t exact = 0;         // exactly the expected length
    size_t within_one = 0;    // within a sample of it
    double median_samples = 0;
    double ExactShare() const { return pulses == 0 ? 0.0 : static_cast<double>(exact) / static_cast<double>(pulses); }
    double WithinOneShare() const {
        return pulses == 0 ? 0.0 : static_cast<double>(within_one) / static_cast<double>(pulses);
    }
};

PulseExactness MeasureSweeps(const PulseAnalysis& analysis, size_t tones, int64_t expected_samples);

}  // namespace sound_test
