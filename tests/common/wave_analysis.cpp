#include "wave_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sound_test {

namespace {

int Sign(int16_t sample) { return sample > 0 ? 1 : (sample < 0 ? -1 : 0); }

constexpr int kSilent = -1;
constexpr int kUnknown = -2;  // sound, but no expected tone's half-period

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
        HalfWave half{i, j - i, kSilent};
        if (sign != 0) {
            if (result.first_sound < 0) result.first_sound = i;
            result.last_sound = j - 1;
            double best = 1e9;
            for (size_t t = 0; t < expected_hz.size(); ++t) {
                double expected = sample_rate_hz / (2.0 * expected_hz[t]);
                double error = std::abs(static_cast<double>(half.length) - expected);
                // A half-period is a whole number of samples, so it is off by
                // less than one; a sliver of the tone before makes it longer.
                if (error < std::max(0.75, 0.05 * expected) && error < best) {
                    best = error;
                    half.tone = static_cast<int>(t);
                }
            }
            if (half.tone < 0) half.tone = kUnknown;
        }
        halves.push_back(half);
        i = j;
    }
    std::vector<double> inner_samples(expected_hz.size(), 0.0);
    std::vector<double> inner_halves(expected_hz.size(), 0.0);
    // The tone a half-wave belongs to: its own, or for one of no known tone
    // (where a tone's last sliver joined the next tone's first half-wave)
    // that of the half-wave after it.
    auto tone_of = [&](size_t k) {
        if (halves[k].tone != kUnknown) return halves[k].tone;
        return k + 1 < halves.size() && halves[k + 1].tone >= 0 ? halves[k + 1].tone : kSilent;
    };
    for (size_t k = 0; k < halves.size();) {
        int tone = tone_of(k);
        if (tone < 0) {
            ++k;
            continue;
        }
        size_t first = k;
        Pulse pulse{tone, halves[k].first, 0};
        while (k < halves.size() && tone_of(k) == tone) pulse.samples += halves[k++].length;
        for (size_t h = first + 1; h + 1 < k; ++h) {
            inner_samples[static_cast<size_t>(tone)] += static_cast<double>(halves[h].length);
            inner_halves[static_cast<size_t>(tone)] += 1.0;
        }
        result.pulses.push_back(pulse);
    }
    for (size_t t = 0; t < expected_hz.size(); ++t) {
        result.measured_hz.push_back(inner_halves[t] == 0.0 ? 0.0
                                                            : sample_rate_hz * inner_halves[t] / (2.0 * inner_samples[t]));
    }
    return result;
}

PulseExactness MeasureSweeps(const PulseAnalysis& analysis, size_t tones, int64_t expected_samples) {
    PulseExactness result;
    result.pulses = analysis.pulses.size();
    std::vector<int64_t> lengths;
    for (size_t i = 0; i < analysis.pulses.size(); ++i) {
        const Pulse& pulse = analysis.pulses[i];
        const Pulse* before = i > 0 ? &analysis.pulses[i - 1] : nullptr;
        if (before && pulse.samples == expected_samples && before->samples == expected_samples &&
            pulse.tone != (before->tone + 1) % static_cast<int>(tones)) {
            ++result.out_of_order;
        }
        if (pulse.samples == expected_samples) ++result.exact;
        if (std::abs(pulse.samples - expected_samples) <= 1) ++result.within_one;
        lengths.push_back(pulse.samples);
    }
    if (!lengths.empty()) {
        std::sort(lengths.begin(), lengths.end());
        result.median_samples = static_cast<double>(lengths[lengths.size() / 2]);
    }
    return result;
}

}  // namespace sound_test
