// The speaker through ALSA, as the terminal host plays it, with ALSA's own
// configuration variable pointing at a file of the test's: the file plugin
// over the null device writes what it is given as fast as it is asked, so
// the file shows every pulse as the sound card would hear it.

#include "hosts/terminal/alsa_sound_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// Points ALSA at a configuration of one default device, in a file of its
// own: ALSA reads a file again only when its name, size or time changes.
void WriteDefaultDevice(const std::string& config_path, const std::string& definition,
                        ScopedEnvironment& environment) {
    std::ofstream(config_path) << "pcm.!default " << definition << "\n";
    environment.Set("ALSA_CONFIG_PATH", config_path);
}

std::string ConfigPath(const std::string& name) {
    return "/tmp/alsa_sound_output_test_" + std::to_string(getpid()) + "_" + name + ".conf";
}

// The file plugin over the null device writes what it is given as fast as it
// is asked.
INSTANTIATE_TEST_SUITE_P(
    Alsa, SoundOutputContract,
    testing::Values(SoundOutputUnderTest{
        "alsa",
        [](const std::string& sound_path, ScopedEnvironment& environment) -> std::unique_ptr<hosts::SoundOutput> {
            WriteDefaultDevice(ConfigPath("contract"),
                               "{ type file; slave.pcm { type null }; file \"" + sound_path + "\"; format \"raw\" }",
                               environment);
            return std::make_unique<hosts::AlsaSoundOutput>();
        },
        [] { std::remove(ConfigPath("contract").c_str()); }}));

class AlsaSoundOutput : public ::testing::Test {
protected:
    void UseDefault(const std::string& definition) { WriteDefaultDevice(config_path_, definition, environment_); }
    void TearDown() override { std::remove(config_path_.c_str()); }
    ScopedEnvironment environment_;
    const std::string config_path_ = ConfigPath(testing::UnitTest::GetInstance()->current_test_info()->name());
};

// A device whose writes fail for good (here a file plugin writing to a full
// disk) is played out to nowhere, in step with the clock, and let go after
// the next silence like any other; the next tone opens a device again.
TEST_F(AlsaSoundOutput, ADeviceThatFailsIsLetGoAfterTheNextSilence) {
    UseDefault("{ type file; slave.pcm { type null }; file \"/dev/full\"; format \"raw\" }");
    auto epoch = Clock::now();
    hosts::Speaker speaker(false, std::make_unique<hosts::AlsaSoundOutput>(), epoch);
    ASSERT_TRUE(speaker.Audible());
    auto closed_within = [&](std::chrono::seconds limit) {
        auto until = Clock::now() + limit;
        while (speaker.DeviceOpen() && Clock::now() < until) std::this_thread::sleep_for(10ms);
        return !speaker.DeviceOpen();
    };
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(sound_test::OpenWithSilence(speaker, epoch));
        sound_test::PlaySweeps(speaker, epoch, 5);
        EXPECT_TRUE(closed_within(3s)) << "a lost device kept open";
    }
    EXPECT_TRUE(speaker.Audible());
}

// ALSA would print its own lines about a device it cannot find on standard
// error, which is the board, at every try; the speaker's one line carries the
// reason.
TEST_F(AlsaSoundOutput, ADefaultThatCannotOpenIsSaidOnceAndAlsaPrintsNothing) {
    UseDefault("\"no_such_device\"");
    Said said;
    testing::internal::CaptureStderr();
    {
        hosts::Speaker speaker(false, std::make_unique<hosts::AlsaSoundOutput>(), Clock::now(), said.Taker());
        ASSERT_TRUE(speaker.Audible());
        speaker.Play(sound_test::On(0ns, 1000));
        auto until = Clock::now() + 5s;
        while (said.Lines().empty() && Clock::now() < until) std::this_thread::sleep_for(5ms);
        // A tone after the pause tries the device again: not said again.
        std::this_thread::sleep_for(1200ms);
        speaker.Play(sound_test::Off(0ns));
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(speaker.DeviceOpen());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<std::string> lines = said.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "scoreboard: no audio device (No such file or directory); the speaker is silent");
}

}  // namespace
