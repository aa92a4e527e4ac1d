// The speaker through SDL's audio, as the window host plays it: SDL's disk
// driver writes what it is given to a file as fast as it is asked, so the
// file shows every pulse as the sound card would hear it.

#include "hosts/window/sdl_sound_output.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/speaker.h"
#include "said.h"
#include "scoped_environment.h"
#include "sound_output_contract.h"
#include "speaker_pulses.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sound_test::Said;
using sound_test::ScopedEnvironment;
using sound_test::SoundOutputContract;
using sound_test::SoundOutputUnderTest;

// A folder of the test's own, gone with everything in it at the test's end.
struct TemporaryFolder {
    explicit TemporaryFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    const std::filesystem::path path;
};

// SDL's disk driver, with no delay, writes what it is given as fast as it is
// asked.
INSTANTIATE_TEST_SUITE_P(
    Sdl, SoundOutputContract,
    testing::Values(SoundOutputUnderTest{
        "sdl",
        [](const std::string& sound_path, ScopedEnvironment& environment) -> std::unique_ptr<hosts::SoundOutput> {
            environment.Set("SDL_AUDIODRIVER", "disk");
            environment.Set("SDL_DISKAUDIOFILE", sound_path);
            environment.Set("SDL_DISKAUDIODELAY", "0");
            return std::make_unique<hosts::SdlSoundOutput>();
        },
        [] { EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio left running"; }}));

TEST(SdlSoundOutput, NoSuchDriverGivesSdlsReason) {
    ScopedEnvironment environment;
    environment.Set("SDL_AUDIODRIVER", "no_such_driver");
    hosts::SdlSoundOutput output;
    std::string why_not;
    EXPECT_FALSE(output.Start(why_not));
    EXPECT_FALSE(why_not.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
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
    const TemporaryFolder root("sdl_sound_output_nothing_");
    ScopedEnvironment environment;
    for (const char* name : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE",
                             "PIPEWIRE_RUNTIME_DIR", "AUDIODEV", "AUDIODEVICE", "ALSA_CONFIG_PATH", "DISPLAY"}) {
        environment.Unset(name);
    }
    // A desktop's PulseAudio or PipeWire, found by SDL through the real
    // runtime folder, would be chosen over the file device: the runtime
    // folder here is an empty one.
    std::filesystem::create_directories(root.path / "runtime");
    environment.Set("XDG_RUNTIME_DIR", (root.path / "runtime").string());
    const std::string sound_path = (root.path / "sound.raw").string();
    const std::string file_device = "pcm.!default { type file; slave.pcm { type null }; file \"" + sound_path +
                                    "\"; format \"raw\" }\n";
    std::filesystem::create_directories(root.path / "home");
    std::ofstream(root.path / "home" / ".asoundrc") << file_device;
    environment.Set("HOME", (root.path / "home").string());
    Said said;
    const auto epoch = Clock::now();
    {
        hosts::Speaker speaker(false, std::make_unique<hosts::SdlSoundOutput>(root.path.string()), epoch,
                               said.Taker(), hosts::Speaker::FirstTry::AtTheStart);
        ASSERT_TRUE(speaker.Audible());
        for (auto until = Clock::now() + 2s; said.Lines().empty() && Clock::now() < until;) {
            std::this_thread::sleep_for(10ms);
        }
        const std::vector<std::string> lines = said.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("the speaker is silent"), std::string::npos) << lines[0];
        // A tone meanwhile tries again, unheard and unsaid.
        const auto now = Clock::now() - epoch;
        speaker.Play(sound_test::On(now, 1000));
        speaker.Play(sound_test::Off(now + 2ms));
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(speaker.DeviceOpen());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

        const std::string config = (root.path / "asound.conf").string();
        std::ofstream(config) << file_device;
        environment.Set("ALSA_CONFIG_PATH", config);
        // SDL tries PulseAudio first: a server that is not there, so it goes
        // on to ALSA rather than finding a real one or starting one.
        environment.Set("PULSE_SERVER", "unix:" + (root.path / "no-server").string());
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(sound_test::OpenWithSilence(speaker, epoch));
        const auto later = Clock::now() - epoch;
        speaker.Play(sound_test::On(later, 1000));
        speaker.Play(sound_test::Off(later + 2ms));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(said.Lines().size(), 1u) << "said again";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio left running";
    auto analysis = sound_test::FindPulses(sound_test::ReadSamples(sound_path), 48000, {1000});
    ASSERT_EQ(analysis.pulses.size(), 1u);
    EXPECT_EQ(analysis.pulses[0].samples, 96);
}
#endif

}  // namespace
