// The speaker through SDL's audio, as the window host plays it: SDL's disk
// driver writes what it is given to a file as fast as it is asked, so the
// file shows every pulse as the sound card would hear it.

#include "hosts/window/sdl_sound_output.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "hosts/common/speaker.h"
#include "speaker_pulses.h"
#include "wave_analysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SdlSoundOutput, PulsesThroughTheDiskDriverAreExactlyTwoMilliseconds) {
    const std::string path = "/tmp/sdl_sound_output_test_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // no pacing of its own
    auto epoch = Clock::now();
    {
        hosts::Speaker speaker(false, std::make_unique<hosts::SdlSoundOutput>(), epoch);
        ASSERT_TRUE(speaker.Audible());
        ASSERT_TRUE(sound_test::OpenWithSilence(speaker, epoch));
        std::this_thread::sleep_for(50ms);
        sound_test::PlaySweeps(speaker, epoch, 25);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio left running";
    auto analysis = sound_test::FindPulses(sound_test::ReadSamples(path), 48000, {1000, 1500, 2000, 2500});
    std::remove(path.c_str());
    sound_test::ExpectExactSweeps(analysis, 100);
}

TEST(SdlSoundOutput, NoSuchDriverGivesSdlsReason) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    hosts::SdlSoundOutput output;
    std::string why_not;
    EXPECT_FALSE(output.Start(why_not));
    EXPECT_FALSE(why_not.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
