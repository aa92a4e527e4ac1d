/*
 * Plays 25 sweeps in real time through a speaker into a raw file, then reads the file back and
 * compares it with the events played and the time that passed.
 */
#include "sound_output_contract.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "hosts/common/speaker.h"
#include "speaker_pulses.h"
#include "wave_analysis.h"

namespace sound_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SoundOutputContract::SoundOutputContract()
    : sound_path_("/tmp/sound_output_contract_" + GetParam().name + "_" + std::to_string(getpid()) + ".raw") {}

// Runs after the test body, when the speaker is already destroyed, and also after a failed ASSERT.
void SoundOutputContract::TearDown() {
    GetParam().released();
    std::remove(sound_path_.c_str());
}

TEST_P(SoundOutputContract, PulsesAreExactlyTwoMillisecondsAndKeepToTheClock) {
    auto epoch = Clock::now();
    std::vector<console::ToneEvent> made;
    {
        // The inner scope destroys the speaker before the file is read and the elapsed time taken.
        hosts::Speaker speaker(false, GetParam().to_file(sound_path_, environment_), epoch);
        ASSERT_TRUE(speaker.Audible());
        ASSERT_TRUE(OpenWithSilence(speaker, epoch));
        std::this_thread::sleep_for(50ms);
        made = PlaySweeps(speaker, epoch, 25);
        std::this_thread::sleep_for(100ms);
    }
    auto elapsed = Clock::now() - epoch;
    auto analysis = FindPulses(ReadSamples(sound_path_), 48000, {1000, 1500, 2000, 2500});
    // The device takes samples at once: only the speaker's own pacing keeps
    // the file from running ahead of the clock.
    double elapsed_samples = std::chrono::duration<double>(elapsed).count() * 48000;
    // The last sound may lie at most 0.1 s, 4800 samples, beyond the elapsed time.
    EXPECT_LT(static_cast<double>(analysis.last_sound), elapsed_samples + 0.1 * 48000);
    ExpectExactSweeps(analysis, made);
}

}  // namespace sound_test
