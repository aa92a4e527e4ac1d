// The speaker through SDL's disk audio driver, which writes what it is given
// to a file as fast as it is asked: the file shows whether changes made in
// real time land on their samples, and that the output keeps to the clock.

#include "hosts/common/sdl_speaker.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "wave_analysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class DiskSpeaker : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = "/tmp/sdl_speaker_test_" + std::to_string(getpid()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);  // no pacing of its own
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

// The program's own way of making a pulse: switch, busy-wait, switch.
void BusyWaitUntil(Clock::time_point t) {
    while (Clock::now() < t) {
    }
}

TEST_F(DiskSpeaker, PulsesMadeInRealTimeLandOnTheirSamples) {
    auto epoch = Clock::now();
    std::vector<console::ToneEvent> made;  // what the program did, with its times
    {
        hosts::SdlSpeaker speaker(false, epoch);
        ASSERT_TRUE(speaker.Audible());
        // The device opens at the first change; a silent one opens it here,
        // so that the time a starved machine takes to open it is not counted.
        console::ToneEvent silence;
        silence.time = Clock::now() - epoch;
        speaker.Play(silence);
        auto opened_by = Clock::now() + 10s;
        while (!speaker.DeviceOpen() && Clock::now() < opened_by) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(speaker.DeviceOpen());
        std::this_thread::sleep_for(50ms);
        for (int sweep = 0; sweep < 25; ++sweep) {
            for (int hz : {1000, 1500, 2000, 2500}) {
                console::ToneEvent on;
                on.time = Clock::now() - epoch;
                on.on = true;
                on.asked_hz = hz;
                on.divisor = static_cast<uint16_t>(1193182 / hz);
                speaker.Play(on);
                BusyWaitUntil(epoch + on.time + 2ms);
                console::ToneEvent off;
                off.time = Clock::now() - epoch;
                speaker.Play(off);
                made.push_back(on);
                made.push_back(off);
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    auto elapsed = Clock::now() - epoch;
    auto signal = ReadSamples(path_);
    auto analysis = window_test::FindPulses(signal, 48000, {1000, 1500, 2000, 2500});
    ASSERT_GT(analysis.first_sound, 0);
    // Held to the clock: the sound ends in the file no later than the time
    // passed and the latency allow (closing the device, which the callbacks
    // then no longer hold back, may add silence after it), and all of it is there.
    double elapsed_samples = std::chrono::duration<double>(elapsed).count() * 48000;
    EXPECT_LT(static_cast<double>(analysis.last_sound), elapsed_samples + 0.1 * 48000);
    EXPECT_GE(analysis.pulses.size(), 100u);

    // The same changes rendered offline, with no device and no threads, and
    // put where the file's sound starts: every change must be in its sample.
    // The device's mapping puts the first change somewhere within its first
    // sample, half a sample either way; of 500 offsets the best must match.
    int least_differing = -1;
    for (int step = 0; step < 500; ++step) {
        auto offset = std::chrono::nanoseconds((step - 250) * 1'000'000'000LL / (48000 * 500));
        hosts::SpeakerWave offline(48000, 0ns, made.front().time - offset);
        for (const auto& event : made) offline.Add(event);
        std::vector<int16_t> expected(static_cast<size_t>(analysis.last_sound - analysis.first_sound + 480));
        offline.Render(expected.data(), static_cast<int>(expected.size()), 0ns);
        int differing = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            auto at = static_cast<size_t>(analysis.first_sound) + i;
            if (at >= signal.size() || signal[at] != expected[i]) ++differing;
        }
        if (least_differing < 0 || differing < least_differing) least_differing = differing;
    }
    // A change that falls just between two samples may round either way,
    // moving that one pulse's edges by a sample.
    EXPECT_LE(least_differing, 30);
    // Ten half-waves of whole samples each measure 2500 Hz to a few tenths of a per cent.
    EXPECT_NEAR(analysis.measured_hz[3], 1193182.0 / 477, 0.005 * 2500);
}

// A silent speaker keeps no device open (SDL's audio thread would wake a
// hundred times a second to play nothing); the next change opens it again
// with that change on its own sample, so the first pulse is still 2 ms.
TEST_F(DiskSpeaker, ClosesInSilenceAndOpensAgainAtTheNextChange) {
    auto epoch = Clock::now();
    hosts::SdlSpeaker speaker(false, epoch);
    ASSERT_TRUE(speaker.Audible());
    EXPECT_FALSE(speaker.DeviceOpen()) << "opened before any sound";
    auto pulse = [&](std::chrono::nanoseconds at) {
        console::ToneEvent on;
        on.time = at;
        on.on = true;
        on.asked_hz = 1000;
        on.divisor = 1193;
        speaker.Play(on);
        console::ToneEvent off;
        off.time = at + 2ms;
        speaker.Play(off);
    };
    // Changes stamped on the program's time, up to the leeway behind the wall.
    pulse(Clock::now() - epoch - 5ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(speaker.DeviceOpen());
    auto until = Clock::now() + 3s;
    while (speaker.DeviceOpen() && Clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(speaker.DeviceOpen()) << "still open after a silence";
    // SDL's disk driver starts its file afresh at each opening.
    pulse(Clock::now() - epoch - console::kSpeakerLeeway + 1ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(speaker.DeviceOpen());
    until = Clock::now() + 3s;
    while (speaker.DeviceOpen() && Clock::now() < until) std::this_thread::sleep_for(20ms);
    auto analysis = window_test::FindPulses(ReadSamples(path_), 48000, {1000});
    ASSERT_EQ(analysis.pulses.size(), 1u);
    EXPECT_EQ(analysis.pulses[0].samples, 96);
}

TEST(MutedSpeaker, OpensNoAudio) {
    hosts::SdlSpeaker speaker(true, Clock::now());
    EXPECT_FALSE(speaker.Audible());
    console::ToneEvent on;
    on.on = true;
    on.divisor = 1193;
    speaker.Play(on);  // nothing to play it on, and nothing breaks
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(SpeakerWithoutDevice, SaysSoOnceAndStaysSilent) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    testing::internal::CaptureStderr();
    {
        hosts::SdlSpeaker first(false, Clock::now());
        hosts::SdlSpeaker second(false, Clock::now());
        EXPECT_FALSE(first.Audible());
        EXPECT_FALSE(second.Audible());
        console::ToneEvent on;
        on.on = true;
        on.divisor = 1193;
        first.Play(on);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the speaker is silent"), std::string::npos) << said;
    EXPECT_EQ(said.find("the speaker is silent"), said.rfind("the speaker is silent")) << said;
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
