#include "speaker_pulses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace sound_test {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

console::ToneEvent On(nanoseconds time, int hz) {
    console::ToneEvent event;
    event.time = time;
    event.on = true;
    event.asked_hz = hz;
    event.divisor = static_cast<uint16_t>(1193182 / hz);
    return event;
}

console::ToneEvent Off(nanoseconds time) {
    console::ToneEvent event;
    event.time = time;
    return event;
}

std::vector<console::ToneEvent> PlaySweeps(hosts::Speaker& speaker, Clock::time_point epoch, int sweeps) {
    std::vector<console::ToneEvent> made;
    nanoseconds timeline = Clock::now() - epoch;
    // The emulated PC's timeline: the deadline of the last wait, or the wall
    // where the program has fallen more than the leeway behind it.
    auto program_time = [&] {
        const nanoseconds wall = Clock::now() - epoch;
        if (wall - timeline > console::kSpeakerLeeway) timeline = wall;
        return timeline;
    };
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        for (int hz : kSweepHz) {
            made.push_back(On(program_time(), hz));
            speaker.Play(made.back());
            const nanoseconds deadline = program_time() + std::chrono::milliseconds(2);
            while (Clock::now() - epoch < deadline) {
            }
            timeline = std::max(timeline, deadline);
            made.push_back(Off(program_time()));
            speaker.Play(made.back());
        }
    }
    return made;
}

bool OpenWithSilence(hosts::Speaker& speaker, Clock::time_point epoch) {
    speaker.Play(Off(Clock::now() - epoch));
    const auto opened_by = Clock::now() + std::chrono::seconds(10);
    while (!speaker.DeviceOpen() && Clock::now() < opened_by) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return speaker.DeviceOpen();
}

void ExpectExactSweeps(const PulseAnalysis& analysis, const std::vector<console::ToneEvent>& made) {
    size_t made_exact = 0;
    for (size_t i = 0; i + 1 < made.size(); i += 2) {
        if (made[i + 1].time - made[i].time == std::chrono::milliseconds(2)) ++made_exact;
    }
    auto exactness = MeasureSweeps(analysis, std::size(kSweepHz), 96);
    EXPECT_EQ(exactness.pulses, made.size() / 2);
    EXPECT_EQ(exactness.out_of_order, 0u);
    EXPECT_EQ(exactness.median_samples, 96.0);
    EXPECT_GE(static_cast<double>(exactness.exact), 0.99 * static_cast<double>(made_exact))
        << exactness.exact << " of " << exactness.pulses << ", " << made_exact << " made 2 ms long";
}

std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

}  // namespace sound_test
