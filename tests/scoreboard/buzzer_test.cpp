#include "scoreboard/buzzer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fake_pc.h"

namespace {

using namespace std::chrono_literals;

struct SweepCase {
    const char* name;
    int16_t start_hz, end_hz, step_hz, tone_ms, repeats, pause_ms;
    std::vector<int> tones_hz;  // the frequencies switched on, in order
    int tone_offs;              // every tone asked for is switched off after it
    std::chrono::milliseconds duration;
};

const std::vector<SweepCase> kSweeps = {
    // The buzzer's own sweep: four 2 ms pulses, the last one beyond 2000.
    {"buzzer", 1000, 2000, 500, 2, 1, 0, {1000, 1500, 2000, 2500}, 4, 8ms},
    {"falling", 2000, 1000, 500, 2, 1, 0, {2000, 1500, 1000, 500}, 4, 8ms},
    // Equal ends count as rising: the start and one step past it.
    {"equal ends", 1000, 1000, 250, 2, 1, 0, {1000, 1250}, 2, 4ms},
    {"step 0 steps by 1", 1000, 1002, 0, 1, 1, 0, {1000, 1001, 1002, 1003}, 4, 4ms},
    {"no repeats", 1000, 2000, 500, 2, 0, 100, {}, 0, 0ms},
    {"negative repeats", 1000, 2000, 500, 2, -1, 100, {}, 0, 0ms},
    // The pause follows every sweep, the last one included.
    {"three sweeps with pauses", 1000, 2000, 500, 2, 3, 100,
     {1000, 1500, 2000, 2500, 1000, 1500, 2000, 2500, 1000, 1500, 2000, 2500}, 12, 324ms},
    // 32500 + 500 wraps to -32536 in 16 bits: the distance turns negative and
    // the sweep ends; the speaker cannot play the wrapped value, so that last
    // tone is silent but still switched off.
    {"16-bit wrap ends the sweep", 32000, 32767, 500, 2, 1, 0, {32000, 32500}, 3, 6ms},
};

TEST(SoundSweep, PlaysEachSweepAsSeparatePulses) {
    for (const SweepCase& c : kSweeps) {
        scoreboard_test::BoardPc pc;
        const auto start = pc.host.now;
        scoreboard::SoundSweep(c.start_hz, c.end_hz, c.step_hz, c.tone_ms, c.repeats, c.pause_ms);

        std::vector<int> on_hz;
        int offs = 0;
        bool sounding = false;
        for (const console::ToneEvent& event : pc.host.tones) {
            if (event.on) {
                EXPECT_FALSE(sounding) << c.name << ": a tone began while another sounded";
                on_hz.push_back(event.asked_hz);
                sounding = true;
            } else {
                ++offs;
                sounding = false;
            }
        }
        EXPECT_EQ(on_hz, c.tones_hz) << c.name;
        EXPECT_EQ(offs, c.tone_offs) << c.name;
        EXPECT_FALSE(sounding) << c.name << ": the speaker was left on";
        EXPECT_EQ(pc.host.now - start, c.duration) << c.name;
    }
}

TEST(SoundSweep, EachToneLastsItsToneTime) {
    scoreboard_test::BoardPc pc;
    scoreboard::SoundSweep(1000, 2000, 500, 2, 1, 0);
    ASSERT_EQ(pc.host.tones.size(), 8u);
    for (size_t i = 0; i < pc.host.tones.size(); i += 2) {
        EXPECT_EQ(pc.host.tones[i + 1].time - pc.host.tones[i].time, 2ms) << "pulse " << i / 2;
    }
}

TEST(SoundBuzzer, SwitchedOffItIsSilentAndReadsNoTime) {
    scoreboard_test::BoardPc pc;
    scoreboard::State.BuzzerOn = false;
    scoreboard::State.Second = 77;  // a value no clock read could leave
    scoreboard::SoundBuzzer();
    EXPECT_TRUE(pc.host.tones.empty());
    EXPECT_EQ(scoreboard::State.Second, 77);
    EXPECT_EQ(pc.host.now, 0ns);
}

// Held up across its end second (here from 19.5 s to 21.5 s, so that the
// clock's second 20 passes unseen by the wall), the buzzer still reads every
// second as the PC hands it the ticks it missed, and stops at its end second
// soon after it runs again, not a minute later when that second comes round.
TEST(SoundBuzzer, StopsAtItsEndSecondAfterAStallAcrossIt) {
    scoreboard_test::BoardPc pc;
    bool stalled = false;
    pc.host.on_wait = [&] {
        if (!stalled && pc.host.now >= 19500ms) {
            stalled = true;
            pc.host.now += 2s;
        }
    };
    scoreboard::SoundBuzzer();
    EXPECT_TRUE(stalled);
    EXPECT_EQ(scoreboard::State.Second, 20);
    EXPECT_LT(pc.host.now, 22s);
}

}  // namespace
