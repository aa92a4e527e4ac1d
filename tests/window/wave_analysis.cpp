#include "wave_analysis.h"

#include <algorithm>
#include <cmath>

namespace window_test {

namespace {

int Sign(int16_t sample) { return sample > 0 ? 1 : (sample < 0 ? -1 : 0); }

struct HalfWave {
    int64_t first = 0;
    int64_t length = 0;
    int tone = -1;
};

}  // namespace

PulseAnalysis FindPulses(const std::vector<int16_t>& signal, int sample_rate_hz,
                         const std::vector<double>& expected_hz) {
    PulseAnalysis result;
    std::vector<HalfWave> halves;
    const auto size = static_cast<int64_t>(signal.size());
    for (int64_t i = 0; i < size;) {
        int sign = Sign(signal[i]);
        int64_t j = i;
        while (j < size && Sign(signal[j]) == sign) ++j;
        HalfWave half{i, j - i, -1};
        if (sign != 0) {
            if (result.first_sound < 0) result.first_sound = i;
            result.last_sound = j - 1;
            double best = 1e9;
            for (size_t t = 0; t < expected_hz.size(); ++t) {
                double expected = sample_rate_hz / (2.0 * expected_hz[t]);
                double error = std::abs(static_cast<double>(half.length) - expected);
                // A half-period is a whole number of samples: allow one either way.
                if (error <= std::max(1.0, 0.2 * expected) && error < best) {
                    best = error;
                    half.tone = static_cast<int>(t);
                }
            }
        }
        halves.push_back(half);
        i = j;
    }
    std::vector<double> inner_samples(expected_hz.size(), 0.0);
    std::vector<double> inner_halves(expected_hz.size(), 0.0);
    for (size_t k = 0; k < halves.size();) {
        if (halves[k].tone < 0) {
            ++k;
            continue;
        }
        size_t first = k;
        Pulse pulse{halves[k].tone, halves[k].first, 0};
        while (k < halves.size() && halves[k].tone == pulse.tone) pulse.samples += halves[k++].length;
        for (size_t h = first + 1; h + 1 < k; ++h) {
            inner_samples[pulse.tone] += static_cast<double>(halves[h].length);
            inner_halves[pulse.tone] += 1.0;
        }
        result.pulses.push_back(pulse);
    }
    for (size_t t = 0; t < expected_hz.size(); ++t) {
        result.measured_hz.push_back(inner_halves[t] == 0.0 ? 0.0
                                                            : sample_rate_hz * inner_halves[t] / (2.0 * inner_samples[t]));
    }
    return result;
}

}  // namespace window_test
