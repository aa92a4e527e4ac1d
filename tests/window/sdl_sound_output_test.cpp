// The speaker through SDL's audio, as the window host plays it: SDL's disk
// driver writes what it is given to a file as fast as it is asked, so the
// file shows every pulse as the sound card would hear it.

#include "hosts/window/sdl_sound_output.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/speaker.h"
#include "sound_output_contract.h"
#include "speaker_pulses.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sound_test::SoundOutputContract;
using sound_test::SoundOutputUnderTest;

// SDL's disk driver, with no delay, writes what it is given as fast as it is
// asked.
INSTANTIATE_TEST_SUITE_P(
    Sdl, SoundOutputContract,
    testing::Values(SoundOutputUnderTest{
        "sdl",
        [](const std::string& sound_path) -> std::unique_ptr<hosts::SoundOutput> {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", sound_path.c_str(), 1);
            setenv("SDL_DISKAUDIODELAY", "0", 1);
            return std::make_unique<hosts::SdlSoundOutput>();
        },
        [] {
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio left running";
            unsetenv("SDL_AUDIODRIVER");
            unsetenv("SDL_DISKAUDIOFILE");
            unsetenv("SDL_DISKAUDIODELAY");
        }}));

TEST(SdlSoundOutput, NoSuchDriverGivesSdlsReason) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    hosts::SdlSoundOutput output;
    std::string why_not;
    EXPECT_FALSE(output.Start(why_not));
    EXPECT_FALSE(why_not.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    unsetenv("SDL_AUDIODRIVER");
}

#ifdef __linux__
// A machine where nothing could sound (its files read from an empty folder,
// nothing in the environment naming a driver, a server or a device): the
// speaker says it is silent once, SDL's audio never started. Then a device
// appears (an ALSA configuration naming one: a file that takes the samples)
// and the next tone, a second or more after the last try, is heard through
// SDL's own choice of driver, exactly 2 ms.
// SDL itself reads the real machine, where the home's .asoundrc names that
// same file as ALSA's default device: were SDL's audio started while nothing
// could sound, the device would open and nothing would be said.
TEST(SdlSoundOutput, NothingThatCouldSoundIsSaidOnceAndADeviceFoundLaterIsHeard) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("sdl_sound_output_nothing_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    for (const char* name : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "AUDIODEV", "AUDIODEVICE",
                             "ALSA_CONFIG_PATH", "DISPLAY"}) {
        unsetenv(name);
    }
    std::mutex said_mutex;
    std::vector<std::string> said;
    const auto said_count = [&] {
        std::lock_guard lock(said_mutex);
        return said.size();
    };
    const std::string sound_path = (root / "sound.raw").string();
    const std::string file_device = "pcm.!default { type file; slave.pcm { type null }; file \"" + sound_path +
                                    "\"; format \"raw\" }\n";
    const char* home = std::getenv("HOME");
    const std::string real_home = home ? home : "";
    std::filesystem::create_directories(root / "home");
    std::ofstream(root / "home" / ".asoundrc") << file_device;
    setenv("HOME", (root / "home").c_str(), 1);
    const auto epoch = Clock::now();
    {
        hosts::Speaker speaker(
            false, std::make_unique<hosts::SdlSoundOutput>(root.string()), epoch,
            [&](const std::string& line) {
                std::lock_guard lock(said_mutex);
                said.push_back(line);
            },
            hosts::Speaker::FirstTry::AtTheStart);
        ASSERT_TRUE(speaker.Audible());
        for (auto until = Clock::now() + 2s; said_count() == 0 && Clock::now() < until;) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(said_count(), 1u);
        EXPECT_NE(said[0].find("no audio device"), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("the speaker is silent"), std::string::npos) << said[0];
        // A tone meanwhile tries again, unheard and unsaid.
        const auto now = Clock::now() - epoch;
        speaker.Play(sound_test::On(now, 1000));
        speaker.Play(sound_test::Off(now + 2ms));
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(speaker.DeviceOpen());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

        const std::string config = (root / "asound.conf").string();
        std::ofstream(config) << file_device;
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        // SDL tries PulseAudio first: a server that is not there, so it goes
        // on to ALSA rather than finding a real one or starting one.
        setenv("PULSE_SERVER", ("unix:" + (root / "no-server").string()).c_str(), 1);
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(sound_test::OpenWithSilence(speaker, epoch));
        const auto later = Clock::now() - epoch;
        speaker.Play(sound_test::On(later, 1000));
        speaker.Play(sound_test::Off(later + 2ms));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(said_count(), 1u) << "said again";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio left running";
    auto analysis = sound_test::FindPulses(sound_test::ReadSamples(sound_path), 48000, {1000});
    ASSERT_EQ(analysis.pulses.size(), 1u);
    EXPECT_EQ(analysis.pulses[0].samples, 96);
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("PULSE_SERVER");
    if (home) setenv("HOME", real_home.c_str(), 1);
    std::filesystem::remove_all(root);
}
#endif

}  // namespace
