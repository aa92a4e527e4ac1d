#include "console/machine.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "console/console.h"
#include "console/dos_clock.h"
#include "support/pc/virtual_host.h"

namespace {

using namespace console;
using support::PcFixture;

TEST(DosClock, HundredthsStepByFiveOrSixAtEachTick) {
    DosClock clock(std::chrono::hours(12));
    std::set<uint32_t> steps;
    for (uint64_t tick = 0; tick < 2000; ++tick) {
        steps.insert(clock.HundredthsAtTick(tick + 1) - clock.HundredthsAtTick(tick));
    }
    EXPECT_EQ(steps, (std::set<uint32_t>{5, 6}));
    // 18.2 ticks a second: 1092 ticks in a minute, a minute of clock.
    EXPECT_EQ(clock.HundredthsAtTick(1093) / 100 - 12 * 3600, 60u);
}

TEST(DosClock, TicksFollowTheTimerExactly) {
    EXPECT_EQ(DosClock::TickAt(std::chrono::nanoseconds(0)), 0u);
    EXPECT_EQ(DosClock::TickAt(std::chrono::seconds(3600)), 65543u);  // 3600 * 1193182 / 65536
    for (uint64_t tick : {1ull, 2ull, 18ull, 65543ull, 10'000'000ull}) {
        auto start = DosClock::TickStart(tick);
        EXPECT_EQ(DosClock::TickAt(start), tick);
        EXPECT_EQ(DosClock::TickAt(start - std::chrono::nanoseconds(1)), tick - 1);
    }
}

TEST(DosClock, StaysExactOverRunsOfMonthsAndYears) {
    // The time of day after n ticks, straight from its definition.
    __extension__ typedef unsigned __int128 u128;
    const auto start = std::chrono::hours(7) + std::chrono::nanoseconds(123'456'789);
    const auto defined_hundredths = [&](uint64_t tick) {
        const u128 nanos_times_hz = static_cast<u128>(start.count()) * DosClock::kTimerHz +
                                    static_cast<u128>(tick) * DosClock::kTicksDivisor * 1'000'000'000u;
        return static_cast<uint32_t>(nanos_times_hz / (u128{10'000'000} * DosClock::kTimerHz) % 8'640'000);
    };
    DosClock clock(start);
    // Tick 71,598,788 (45 days) is where the scaled hundredths leave 64 bits.
    for (uint64_t tick : {0ull, 1ull, 1'573'040ull, 71'598'787ull, 71'598'788ull, 1ull << 40, 1ull << 50}) {
        EXPECT_EQ(clock.HundredthsAtTick(tick), defined_hundredths(tick)) << "tick " << tick;
        EXPECT_EQ(clock.HundredthsAtTick(tick + 1), defined_hundredths(tick + 1)) << "tick " << tick + 1;
    }
    for (uint64_t tick : {1ull << 32, 1ull << 36, 167'925'437'830ull}) {  // the last: the latest tick of a 64-bit time
        const auto begins = DosClock::TickStart(tick);
        EXPECT_EQ(DosClock::TickAt(begins), tick);
        EXPECT_EQ(DosClock::TickAt(begins - std::chrono::nanoseconds(1)), tick - 1);
    }
    EXPECT_EQ(DosClock::TickAt(std::chrono::nanoseconds(INT64_MAX)), 167'925'437'830ull);
}

TEST(DosClock, StartsAtTheGivenTimeAndWrapsAtMidnight) {
    using namespace std::chrono;
    DosClock clock(hours(23) + minutes(59) + seconds(59) + milliseconds(990));
    auto start = clock.AtTick(0);
    EXPECT_EQ(start.hour, 23);
    EXPECT_EQ(start.minute, 59);
    EXPECT_EQ(start.second, 59);
    EXPECT_EQ(start.hundredths, 99);
    auto after = clock.AtTick(1);
    EXPECT_EQ(after.hour, 0);
    EXPECT_EQ(after.minute, 0);
    EXPECT_EQ(after.second, 0);
    EXPECT_EQ(after.hundredths, 4);
}

TEST(Machine, GetClockReadsTheStartTimePlusWholeTicks) {
    console::Machine::Options options;
    options.start_of_day = std::chrono::hours(9) + std::chrono::minutes(30);
    PcFixture fixture(options);
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
    WaitMs(1000);
    GetClock(hour, minute, second, hundredths);
    EXPECT_EQ(hour, 9);
    EXPECT_EQ(minute, 30);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(hundredths, 98);  // 18 ticks of 54.9 ms
}

// The program's polling loop, as the main loop, the running clock and the
// buzzer make it: a look at the keyboard, then a time read, once a pass.
uint32_t PollOnce() {
    KeyWaiting();
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
    GetClock(hour, minute, second, hundredths);
    return ((hour * 60u + minute) * 60u + second) * 100u + hundredths;
}

// Held up (the process stopped) during a wait, the program is handed the
// ticks it missed one a pass: no change of the tenth goes unseen, it waits
// nowhere until it has caught up, and then reads the wall again.
TEST(Machine, HandsTheTicksMissedInAStallOneAPass) {
    using namespace std::chrono_literals;
    PcFixture fixture;
    int waits = 0;
    fixture.host.on_wait = [&] {
        if (++waits == 20) fixture.host.now += 2s;  // woken two seconds late
    };
    std::vector<uint32_t> seen;
    while (fixture.host.now < 4s) seen.push_back(PollOnce());

    for (size_t i = 1; i < seen.size(); ++i) {
        const uint32_t step = seen[i] - seen[i - 1];
        EXPECT_TRUE(step == 0 || step == 5 || step == 6) << "pass " << i << ": a step of " << step;
        EXPECT_LE(seen[i] / 10 - seen[i - 1] / 10, 1u) << "pass " << i << ": a tenth went unseen";
    }
    const uint64_t missed = DosClock::TickAt(2s);  // 36 ticks
    EXPECT_EQ(seen.back() - seen.front(), DosClock().HundredthsAtTick(DosClock::TickAt(fixture.host.now)) -
                                              DosClock().HundredthsAtTick(0));
    // Caught up pass by pass with no wait in between: the waits are one a
    // tick of the wall that the program did not miss.
    EXPECT_LE(static_cast<uint64_t>(fixture.host.waits), DosClock::TickAt(4s) - missed + 2);
}

// Time the program gives away in a wait (a notice's half second, a key
// awaited) is not handed back: the next read is the wall's.
TEST(Machine, TimeGivenAwayInAWaitIsNotHandedBack) {
    using namespace std::chrono_literals;
    PcFixture fixture;
    PollOnce();
    WaitMs(500);
    EXPECT_EQ(PollOnce() - 12 * 360000u, DosClock().HundredthsAtTick(DosClock::TickAt(500ms)) - 12 * 360000u);
}

// A pass of the polling loop as the scoring test sees it: the keyboard
// looked at, the time read, the shift state polled.
struct Seen {
    uint64_t tick;
    bool key_waiting;
    uint8_t shift_flags;
};

Seen PollPass(PcFixture& fixture) {
    Seen seen{};
    seen.key_waiting = KeyWaiting();
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
    GetClock(hour, minute, second, hundredths);
    seen.tick = fixture.pc.ProgramTick();
    Registers shift;
    shift.SetAH(0x02);
    CallBios(bios::kKeyboard, shift);
    seen.shift_flags = shift.AL();
    return seen;
}

// Input read after a hold-up waits until the ticks missed in it have been
// handed: a Shift or a key pressed in a stall counts from the moment the
// program went on, never for the stall; a Shift let go in it is let go at
// once. Held up both ways: asleep and woken a second late, and stopped
// between two polls.
TEST(Machine, InputReadAfterAHoldUpTakesEffectOnceTheMissedTicksAreHanded) {
    using namespace std::chrono_literals;
    for (bool in_a_wait : {true, false}) {
        SCOPED_TRACE(in_a_wait ? "woken late" : "stopped between polls");
        PcFixture fixture;
        fixture.pc.Keys().SetShiftBits(shift_bit::kRightShift | shift_bit::kNumLock, true);
        for (int pass = 0; pass < 10; ++pass) PollPass(fixture);
        uint64_t went_on_at = 0;
        auto stall = [&] {
            fixture.host.now += 1s;
            went_on_at = DosClock::TickAt(fixture.host.now);
            // Right Shift let go, left Shift pressed and a key typed, all in the stall.
            fixture.host.queued_shift_flags = shift_bit::kLeftShift | shift_bit::kNumLock;
            fixture.host.Type({'a', 30});
        };
        if (in_a_wait) {
            fixture.host.on_wait = [&] {
                stall();
                fixture.host.on_wait = nullptr;
            };
            while (fixture.host.on_wait) PollPass(fixture);
        } else {
            stall();
        }
        std::vector<Seen> passes;
        for (int pass = 0; pass < 40; ++pass) passes.push_back(PollPass(fixture));
        int catching_up = 0;
        for (const Seen& seen : passes) {
            EXPECT_FALSE(seen.shift_flags & shift_bit::kRightShift) << "tick " << seen.tick << ": let go at once";
            EXPECT_TRUE(seen.shift_flags & shift_bit::kNumLock);
            if (seen.tick < went_on_at) {
                ++catching_up;
                EXPECT_FALSE(seen.shift_flags & shift_bit::kLeftShift) << "tick " << seen.tick;
                EXPECT_FALSE(seen.key_waiting) << "tick " << seen.tick;
            }
        }
        EXPECT_GE(catching_up, 16) << "about a pass for each of the 18 ticks missed";
        EXPECT_GE(passes.back().tick, went_on_at);
        EXPECT_TRUE(passes.back().shift_flags & shift_bit::kLeftShift);
        EXPECT_TRUE(passes.back().key_waiting);
    }
}

// Loops that read no time (line input polling for keys, a dialog waiting
// for one) are handed no ticks, so what was held back reaches them anyway.
TEST(Machine, InputHeldAfterAHoldUpReachesLoopsThatReadNoTime) {
    using namespace std::chrono_literals;
    for (bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "a wait for a key" : "polling for keys");
        PcFixture fixture;
        PollPass(fixture);
        fixture.host.now += 1s;
        fixture.host.Type({'a', 30});
        if (blocking) {
            EXPECT_EQ(ReadKeyChar(), 'a');
        } else {
            int polls = 0;
            while (!KeyWaiting()) ASSERT_LT(++polls, 1000);
        }
        EXPECT_LT(fixture.pc.ProgramTick(), DosClock::TickAt(fixture.host.now)) << "the ticks are still to hand";
    }
}

struct AdapterAnswerCase {
    const char* preset;
    bool combination_answers;
    uint8_t combination_code;
    bool ega_answers;
    uint8_t ega_monitor;
    uint8_t equipment_mode;
    uint16_t display_segment;
};

TEST(Machine, BiosAnswersAsTheAdapterPresetSays) {
    const AdapterAnswerCase cases[] = {
        {"vga", true, 0x08, true, 0, 2, kColorSegment},      {"vga-mono", true, 0x07, true, 1, 3, kMonochromeSegment},
        {"mcga", true, 0x0C, true, 0, 2, kColorSegment},     {"mcga-mono", true, 0x0B, true, 1, 3, kMonochromeSegment},
        {"ega", false, 0, true, 0, 2, kColorSegment},        {"ega-mono", false, 0, true, 1, 3, kMonochromeSegment},
        {"cga", false, 0, false, 0, 2, kColorSegment},       {"mda", false, 0, false, 0, 3, kMonochromeSegment},
        {"none", true, 0x00, true, 1, 3, kMonochromeSegment},
    };
    for (const auto& c : cases) {
        console::Machine::Options options;
        options.adapter = *AdapterPreset(c.preset);
        PcFixture fixture(options);
        Registers combination;
        combination.ax = 0x1A00;
        combination.bx = 0xFFFF;
        CallBios(0x10, combination);
        EXPECT_EQ(combination.AL() == 0x1A, c.combination_answers) << c.preset;
        if (c.combination_answers) {
            EXPECT_EQ(combination.BL(), c.combination_code) << c.preset;
        }
        Registers ega;
        ega.SetAH(0x12);
        ega.bx = 0x0010;
        CallBios(0x10, ega);
        EXPECT_EQ(ega.bx != 0x0010, c.ega_answers) << c.preset;
        if (c.ega_answers) {
            EXPECT_EQ(ega.BH(), c.ega_monitor) << c.preset;
        }
        Registers equipment;
        CallBios(0x11, equipment);
        EXPECT_EQ((equipment.AL() >> 4) & 3, c.equipment_mode) << c.preset;
        EXPECT_EQ(fixture.pc.DisplaySegment(), c.display_segment) << c.preset;
    }
    EXPECT_FALSE(AdapterPreset("hercules"));
}

TEST(Machine, KeyboardBiosTakesKeysAndReportsTheShiftState) {
    PcFixture fixture;
    Registers status;
    status.SetAH(0x01);
    CallBios(0x16, status);
    EXPECT_TRUE(status.zero_flag);
    fixture.host.Type({0, 72});
    fixture.pc.Keys().SetShiftBits(shift_bit::kLeftShift | shift_bit::kNumLock, true);
    status.SetAH(0x01);
    CallBios(0x16, status);
    EXPECT_FALSE(status.zero_flag);
    EXPECT_EQ(status.ax, 0x4800);
    Registers read;
    read.SetAH(0x00);
    CallBios(0x16, read);
    EXPECT_EQ(read.ax, 0x4800);
    Registers shift;
    shift.SetAH(0x02);
    CallBios(0x16, shift);
    EXPECT_EQ(shift.AL(), 0x22);
}

TEST(Machine, VideoBiosSetsTheCursorAndReadsTheCellUnderIt) {
    PcFixture fixture;
    MoveCursor(12, 7);
    TextAttribute() = 0x4E;
    WriteChar('Q');
    Registers position;
    position.SetAH(0x02);
    position.SetDH(6);
    position.SetDL(11);
    CallBios(0x10, position);
    Registers read;
    read.SetAH(0x08);
    CallBios(0x10, read);
    EXPECT_EQ(read.AL(), 'Q');
    EXPECT_EQ(read.AH(), 0x4E);
    Registers shape;
    shape.SetAH(0x01);
    shape.cx = 0x2000;
    CallBios(0x10, shape);
    EXPECT_FALSE(fixture.pc.Screen().cursor_visible);
    shape.cx = 0x0607;
    CallBios(0x10, shape);
    EXPECT_TRUE(fixture.pc.Screen().cursor_visible);
}

TEST(Machine, PollingWithNothingChangedWaitsInTheHostUntilTheNextTick) {
    PcFixture fixture;
    uint16_t h, m, s, hundredths;
    for (int i = 0; i < 200; ++i) GetClock(h, m, s, hundredths);
    // Each wait moves the fake host's time to the next tick.
    EXPECT_GE(fixture.host.waits, 2);
    EXPECT_EQ(fixture.host.now, DosClock::TickStart(static_cast<uint64_t>(fixture.host.waits)));
}

TEST(Machine, PollingWithOutputInBetweenNeverWaits) {
    PcFixture fixture;
    uint16_t h, m, s, hundredths;
    for (int i = 0; i < 1000; ++i) {
        GetClock(h, m, s, hundredths);
        WriteChar('x');
    }
    EXPECT_EQ(fixture.host.waits, 0);
    EXPECT_EQ(fixture.host.now.count(), 0);
}

TEST(Machine, ARunawayProgramIsStopped) {
    console::Machine::Options options;
    options.runaway_limit = 1000;
    PcFixture fixture(options);
    EXPECT_THROW(
        for (;;) WriteChar('x'), NeverIdle);
}

TEST(Machine, PresentsOnlyWhenTheScreenChanged) {
    PcFixture fixture;
    fixture.pc.PresentIfChanged();
    fixture.pc.PresentIfChanged();
    EXPECT_EQ(fixture.host.presents, 1);
    WriteChar('a');
    fixture.pc.PresentIfChanged();
    EXPECT_EQ(fixture.host.presents, 2);
    EXPECT_EQ(fixture.host.last_screen.Char(0, 0), 'a');
}

// The buzzer's way of making pulses (on, 2 ms, off, next tone at once) on a
// host whose every wait wakes late by the row's lateness: within the
// speaker's leeway each change carries the program's own time, so the
// pulses stay 2 ms and back to back; a hold-up longer than that makes the
// program follow the wall again, and times never run backwards.
TEST(Machine, SpeakerChangesCarryTheProgramsOwnTime) {
    using std::chrono::milliseconds;
    struct Case {
        std::chrono::microseconds late;
        bool exact;
    };
    for (Case row : {Case{std::chrono::microseconds(0), true}, Case{std::chrono::microseconds(700), true},
                     Case{std::chrono::microseconds(12000), true}, Case{std::chrono::microseconds(80000), false}}) {
        SCOPED_TRACE(row.late.count());
        PcFixture fixture;
        fixture.host.now = milliseconds(500);
        fixture.host.on_wait = [&] { fixture.host.now += row.late; };
        for (int sweep = 0; sweep < 10; ++sweep) {
            for (int hz : {1000, 1500, 2000, 2500}) {
                ToneOn(hz);
                WaitMs(2);
                ToneOff();
            }
        }
        const auto& tones = fixture.host.tones;
        ASSERT_EQ(tones.size(), 80u);
        bool all_exact = true;
        for (size_t i = 1; i < tones.size(); ++i) {
            EXPECT_GE(tones[i].time, tones[i - 1].time);
            EXPECT_LE(tones[i].time, fixture.host.now);
            auto expected = i % 2 == 1 ? milliseconds(2) : milliseconds(0);
            all_exact &= tones[i].time - tones[i - 1].time == expected;
        }
        EXPECT_EQ(all_exact, row.exact);
        EXPECT_EQ(tones.front().time, milliseconds(500));
        // However late it woke, the program is never behind the wall by more than the leeway.
        EXPECT_LE(fixture.host.now - tones.back().time, kSpeakerLeeway);
    }
}

TEST(RetracePort, AccessIsSafeOnlyAtTheStartOfARetrace) {
    RetracePort port;
    EXPECT_FALSE(port.AccessIsSafe());
    // Read up to the first horizontal retrace.
    int reads = 0;
    while ((port.Read() & 1) == 0) ++reads;
    EXPECT_EQ(reads, RetracePort::kLineReads - RetracePort::kHorizontalRetraceReads);
    EXPECT_TRUE(port.AccessIsSafe());
    port.NoteAccess();
    EXPECT_FALSE(port.AccessIsSafe());  // one access per horizontal retrace
    port.Read();                        // still in the same retrace, but not its start
    EXPECT_FALSE(port.AccessIsSafe());
    // In the vertical retrace every access is safe.
    while ((port.Read() & 8) == 0) {
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(port.AccessIsSafe());
        port.NoteAccess();
    }
}

}  // namespace
