// The speaker's square wave: changes land on the samples their times give,
// whatever the rhythm of the audio callback, at the timer's exact frequency.

#include "hosts/common/speaker_wave.h"

#include <gtest/gtest.h>

#include <vector>

#include "speaker_pulses.h"
#include "wave_analysis.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

constexpr int kRate = 48000;
constexpr nanoseconds kLatency = 25ms;

using sound_test::Off;
using sound_test::On;

// The buzzer's sweep as the program plays it: four pulses of 2 ms, the
// speaker switched off after each, `sweeps` times.
std::vector<console::ToneEvent> BuzzerSweeps(nanoseconds start, int sweeps) {
    std::vector<console::ToneEvent> events;
    nanoseconds t = start;
    for (int s = 0; s < sweeps; ++s) {
        for (int hz : {1000, 1500, 2000, 2500}) {
            events.push_back(On(t, hz));
            t += 2ms;
            events.push_back(Off(t));
        }
    }
    return events;
}

// Renders `total` samples in callbacks of `chunk` samples, as a device would,
// each callback at the host time that its samples' position gives.
std::vector<int16_t> RenderAll(const std::vector<console::ToneEvent>& events, int total, int chunk) {
    hosts::SpeakerWave wave(kRate, kLatency, 0ns);
    for (const auto& event : events) wave.Add(event);
    std::vector<int16_t> out(static_cast<size_t>(total));
    for (int done = 0; done < total; done += chunk) {
        int count = std::min(chunk, total - done);
        wave.Render(out.data() + done, count, wave.ReadyAt(count));
    }
    return out;
}

TEST(SpeakerWave, BuzzerSweepGivesFourPulsesOfTwoMillisecondsEach) {
    auto signal = RenderAll(BuzzerSweeps(100ms, 5), kRate / 2, 256);
    auto analysis = sound_test::FindPulses(signal, kRate, {1000, 1500, 2000, 2500});
    // The first change is heard at its time plus the latency, to the sample.
    EXPECT_EQ(analysis.first_sound, (100 + 25) * kRate / 1000);
    ASSERT_EQ(analysis.pulses.size(), 20u);
    for (size_t i = 0; i < analysis.pulses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(analysis.pulses[i].tone, static_cast<int>(i % 4));
        EXPECT_EQ(analysis.pulses[i].first_sample, analysis.first_sound + static_cast<int64_t>(i) * 96);
        EXPECT_EQ(analysis.pulses[i].samples, 96);  // 2 ms at 48 kHz
    }
    EXPECT_EQ(analysis.last_sound - analysis.first_sound + 1, 20 * 96);
}

TEST(SpeakerWave, CallbackSizeDoesNotMoveAnySample) {
    auto events = BuzzerSweeps(40ms, 3);
    events.push_back(On(70ms, 440));
    events.push_back(On(80ms, 3000));  // a new divisor while sounding
    events.push_back(Off(93ms));
    auto reference = RenderAll(events, kRate / 4, 256);
    for (int chunk : {1, 37, 441, 4096}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(RenderAll(events, kRate / 4, chunk), reference);
    }
}

TEST(SpeakerWave, FrequencyIsTheTimersDivisorNotTheOneAsked) {
    struct Case {
        int asked_hz;
        double heard_hz;  // 1193182 / (1193182 / asked)
    };
    for (Case c : {Case{1000, 1193182.0 / 1193}, Case{2500, 1193182.0 / 477}, Case{100, 1193182.0 / 11931},
                   Case{6000, 1193182.0 / 198}}) {
        SCOPED_TRACE(c.asked_hz);
        auto signal = RenderAll({On(0ms, c.asked_hz), Off(2s)}, 2 * kRate + kRate / 10, 512);
        auto analysis = sound_test::FindPulses(signal, kRate, {c.heard_hz});
        ASSERT_EQ(analysis.pulses.size(), 1u);
        EXPECT_NEAR(analysis.measured_hz[0], c.heard_hz, c.heard_hz * 1e-4);
        EXPECT_NEAR(static_cast<double>(analysis.pulses[0].samples), 2.0 * kRate, kRate / c.heard_hz);
    }
}

TEST(SpeakerWave, NeverClipsAndSilenceIsZero) {
    auto signal = RenderAll(BuzzerSweeps(10ms, 2), kRate / 10, 256);
    int16_t peak = 0;
    for (int16_t s : signal) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_EQ(peak, hosts::SpeakerWave::kAmplitude);
    EXPECT_LT(peak, 32767);
    EXPECT_EQ(signal.front(), 0);
    EXPECT_EQ(signal.back(), 0);
}

TEST(SpeakerWave, ChangeTooLateForItsSampleIsHeardAtOnce) {
    hosts::SpeakerWave wave(kRate, kLatency, 0ns);
    std::vector<int16_t> out(kRate / 10);
    wave.Render(out.data(), 2400, 50ms);  // samples for 0..50 ms of the device
    // A change whose sample (at 10 ms + latency = 35 ms) is long gone.
    wave.Add(On(10ms, 1000));
    wave.Render(out.data() + 2400, 2400, 100ms);
    auto analysis = sound_test::FindPulses(out, kRate, {1000});
    EXPECT_EQ(analysis.first_sound, 2400);
}

TEST(SpeakerWave, DeviceAskingEarlyIsHeldToTheClock) {
    hosts::SpeakerWave wave(kRate, kLatency, 0ns);
    std::vector<int16_t> out(480);
    // The next 10 ms of samples stand for host time 0..10 ms heard 25 ms
    // later: they may be rendered once host time 10 ms - 25 ms has passed,
    // with the grace for a change being queued.
    EXPECT_EQ(wave.ReadyAt(480), -15ms + hosts::SpeakerWave::kQueueGrace);
    wave.Render(out.data(), 480, 0ns);
    EXPECT_EQ(wave.ReadyAt(480), -5ms + hosts::SpeakerWave::kQueueGrace);
}

TEST(SpeakerWave, DeviceFallenBehindIsMetAgainAfterASilence) {
    hosts::SpeakerWave wave(kRate, kLatency, 0ns);
    std::vector<int16_t> out(480);
    wave.Render(out.data(), 480, 0ns);
    // The device comes back a whole second late: after the silence the
    // mapping meets it, so a change at 1 s is heard 25 ms later, not at once.
    wave.Render(out.data(), 480, 1s);
    wave.Add(On(1s, 1000));
    std::vector<int16_t> later(4800);
    wave.Render(later.data(), 4800, 1s + 5ms);
    auto analysis = sound_test::FindPulses(later, kRate, {1000});
    EXPECT_EQ(analysis.first_sound, 25 * kRate / 1000 - 480);
}

// A device opened anew (after a silence) for a change that has waited for
// it: soon after the change it is heard a latency after its time; when the
// opening took longer than that, later, but still a whole 2 ms.
TEST(SpeakerWave, DeviceOpenedAgainHearsAWaitingChangeOnItsOwnSample) {
    const nanoseconds latency = kLatency + hosts::SpeakerWave::kQueueGrace;
    struct Case {
        nanoseconds opened_after;
        int64_t first_sample;  // of the pulse, from the device's first sample
    };
    for (Case c : {Case{5ms, (latency - 5ms).count() * kRate / 1'000'000'000},
                   Case{200ms, hosts::SpeakerWave::kQueueGrace.count() * kRate / 1'000'000'000}}) {
        SCOPED_TRACE(c.opened_after.count());
        hosts::SpeakerWave wave(kRate, latency, 0ns);
        std::vector<int16_t> out(4800);
        wave.Render(out.data(), 4800, 0ns);  // the device before it closed
        wave.Add(On(1s, 1000));
        wave.Add(Off(1s + 2ms));
        wave.Resume(1s + c.opened_after, latency);
        std::vector<int16_t> heard(9600);
        wave.Render(heard.data(), 9600, 1s + c.opened_after);
        auto analysis = sound_test::FindPulses(heard, kRate, {1000});
        ASSERT_EQ(analysis.pulses.size(), 1u);
        EXPECT_EQ(analysis.first_sound, c.first_sample);
        EXPECT_EQ(analysis.pulses[0].samples, 96);
    }
}

}  // namespace
