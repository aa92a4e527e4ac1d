#include "console/program_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/dos_clock.h"
#include "console/host.h"

namespace {

using namespace std::chrono_literals;
using console::DosClock;
using console::ProgramClock;
using std::chrono::nanoseconds;

// One pass of a polling loop: a look at the keyboard, then a time read.
uint64_t Pass(ProgramClock& time, uint64_t wall_tick) {
    time.NoteKeyboardCheck();
    return time.ReadTick(wall_tick);
}

// Held up while running (no wait between), the program is handed the ticks
// it missed one a pass, however many times a pass reads the time, and then
// follows the wall again.
TEST(ProgramClock, HandsTheTicksMissedInAStallOneAPass) {
    ProgramClock time(100);
    std::vector<uint64_t> pass_reads;
    for (int pass = 0; pass < 40; ++pass) {
        time.NoteKeyboardCheck();
        pass_reads.push_back(time.ReadTick(136));
        time.ReadTick(136);  // the pass's second read, as the running clock's scoring check makes it
    }
    for (size_t i = 0; i < pass_reads.size(); ++i) {
        EXPECT_EQ(pass_reads[i], std::min<uint64_t>(136, 101 + i)) << "pass " << i;
    }
    EXPECT_EQ(Pass(time, 137), 137u);
    // Reads with no look at the keyboard between them are one pass: the tick
    // moves once, then waits for the next pass to move again.
    EXPECT_EQ(time.ReadTick(140), 138u);
    EXPECT_EQ(time.ReadTick(140), 138u);
    EXPECT_EQ(Pass(time, 140), 138u);
    EXPECT_EQ(Pass(time, 140), 139u);
}

// Each wait: when it began, the deadline it asked for and when it ended.
// The ticks up to the deadline, or up to the key that ended the wait, come
// at once; those of a late wake are left to be handed. The timeline stands
// at the deadline of a wait that ran to it and at the end of one that input
// cut short, and follows the wall once that is more than the leeway behind.
TEST(ProgramClock, WaitsGiveTheirTicksAndLeaveTheTimelineWhereTheyEnded) {
    const nanoseconds start = DosClock::TickStart(50);
    struct Case {
        const char* what;
        nanoseconds deadline, awake;
        uint64_t tick_after;        // at once, with no pass in between
        nanoseconds timeline_after;
    };
    const Case cases[] = {
        {"woke on time", start + 500ms, start + 500ms, DosClock::TickAt(start + 500ms), start + 500ms},
        {"a key ended it", start + 1h, start + 300ms, DosClock::TickAt(start + 300ms), start + 300ms},
        {"woke 20 ms late", start + 2ms, start + 22ms, 50, start + 2ms},
        {"woke 2 s late", start + 500ms, start + 2500ms, DosClock::TickAt(start + 500ms), start + 2500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramClock time(50);
        time.ReachDeadline(start);
        time.NoteWait(start, c.deadline, c.awake);
        EXPECT_EQ(time.Tick(), c.tick_after);
        EXPECT_EQ(time.Timeline(c.awake), c.timeline_after);
        // What a late wake left unhanded comes one a pass after the wait's own.
        const uint64_t wall = DosClock::TickAt(c.awake);
        EXPECT_EQ(Pass(time, wall), c.tick_after) << "the wait was its pass's move";
        for (uint64_t tick = c.tick_after + 1; tick <= wall; ++tick) EXPECT_EQ(Pass(time, wall), tick);
        EXPECT_EQ(Pass(time, wall), wall);
    }
}

// Between two time reads only a wait's own ticks move the program's tick:
// a wake-up late past them, or the wall moving on in a stall, leaves it
// where the last read put it until reads hand what was missed.
TEST(ProgramClock, SaysWhetherAWaitMovedTheTickSinceTheLastRead) {
    const nanoseconds start = DosClock::TickStart(50);
    struct Case {
        const char* what;
        nanoseconds deadline, awake;
        bool moved;
    };
    const Case cases[] = {
        {"a wait within its tick", start + 2ms, start + 2ms, false},
        {"a wait past a tick", start + 100ms, start + 100ms, true},
        {"a key ended a long wait a tick on", start + 1h, start + 60ms, true},
        {"woke a second late from a wait within its tick", start + 2ms, start + 1s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramClock time(50);
        EXPECT_FALSE(time.MovedSinceRead());
        time.NoteWait(start, c.deadline, c.awake);
        EXPECT_EQ(time.MovedSinceRead(), c.moved);
        Pass(time, DosClock::TickAt(c.awake));
        EXPECT_FALSE(time.MovedSinceRead()) << "read";
        time.Look(DosClock::TickAt(c.awake) + 30);
        EXPECT_FALSE(time.MovedSinceRead()) << "a stall";
    }
}

// The buzzer's 2 ms waits in a row, each woken late within the speaker's
// leeway: the timeline adds them up exactly, so its pulses stay 2 ms.
TEST(ProgramClock, WaitsInARowAddUpOnTheTimelineHoweverLateEachWakes) {
    ProgramClock time(0);
    nanoseconds wall = 1s;
    for (int wait = 0; wait < 100; ++wait) {
        const nanoseconds deadline = time.Timeline(wall) + 2ms;
        wall = deadline + 700us;  // each wake 0.7 ms late
        time.NoteWait(deadline - 2ms, deadline, wall);
        time.ReachDeadline(deadline);
    }
    EXPECT_EQ(time.Timeline(wall), 1s + 200ms);
    EXPECT_EQ(time.Timeline(1s + 300ms), 1s + 300ms) << "held up past the leeway, it follows the wall";
}

// Idle only after the quiet polls in a row; a new tick, a change, or the
// program's own tick moving on (catching up) starts the count again.
TEST(ProgramClock, IsIdleOnlyAfterQuietPollsInARow) {
    ProgramClock time(10);
    auto quiet_polls_until_idle = [&](uint64_t wall_tick, uint64_t changes) {
        for (int poll = 1; poll <= 1000; ++poll) {
            if (time.Poll(wall_tick, changes)) return poll;
        }
        return 0;
    };
    const int first = quiet_polls_until_idle(10, 7);
    EXPECT_EQ(first, ProgramClock::kQuietPollsBeforeIdle + 1) << "the first poll is not yet a repeat";
    EXPECT_EQ(quiet_polls_until_idle(10, 7), ProgramClock::kQuietPollsBeforeIdle);
    for (int poll = 1; poll < ProgramClock::kQuietPollsBeforeIdle; ++poll) EXPECT_FALSE(time.Poll(10, 7));
    EXPECT_FALSE(time.Poll(10, 8)) << "a change";
    EXPECT_FALSE(time.Poll(11, 8)) << "a new tick";
    // Held up: three ticks to hand. Passes that poll between their reads
    // never go idle until the program has caught up.
    for (int pass = 0; pass < 3; ++pass) {
        for (int poll = 0; poll < ProgramClock::kQuietPollsBeforeIdle - 1; ++poll) EXPECT_FALSE(time.Poll(14, 8));
        Pass(time, 14);
    }
    EXPECT_EQ(time.Tick(), 13u);
    Pass(time, 14);
    EXPECT_EQ(quiet_polls_until_idle(14, 8), ProgramClock::kQuietPollsBeforeIdle + 1)
        << "caught up, its first poll still saw the program's tick move";
}

// Input is held back after a hold-up, until the ticks missed in it are
// handed: after a wake-up past its deadline's tick, or the wall two ticks
// on since the last look. A wait ended early, or a tick between two looks,
// is no hold-up.
TEST(ProgramClock, HoldsInputAfterAHoldUpUntilItsTicksAreHanded) {
    const nanoseconds start = DosClock::TickStart(50);
    struct Case {
        const char* what;
        nanoseconds deadline, awake;  // of a wait from `start`; awake 0: no wait
        uint64_t look_at;             // the wall's tick at the next look
        bool holds;
    };
    const Case cases[] = {
        {"woke a second late", start + 2ms, start + 1s, 68, true},
        {"woke late within the tick", start + 2ms, start + 40ms, 50, false},
        {"a key ended the wait", start + 1h, start + 1s, 68, false},
        {"a tick between two looks", 0ns, 0ns, 51, false},
        {"two ticks between two looks", 0ns, 0ns, 52, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramClock time(50);
        time.Look(50);
        if (c.awake != 0ns) time.NoteWait(start, c.deadline, c.awake);
        time.Look(c.look_at);
        EXPECT_EQ(time.HoldsInput(), c.holds);
        for (int pass = 0; pass < 20 && time.Tick() < c.look_at; ++pass) {
            EXPECT_EQ(time.HoldsInput(), c.holds);
            Pass(time, c.look_at);
        }
        EXPECT_EQ(time.Tick(), c.look_at);
        EXPECT_FALSE(time.HoldsInput()) << "handed every tick";
    }
}

// A loop that reads no time is handed nothing: once it would go idle, or
// waits for a key, what was held back goes through.
TEST(ProgramClock, LetsHeldInputThroughWhereNoTicksAreComing) {
    ProgramClock time(50);
    time.Look(50);
    time.Look(68);
    ASSERT_TRUE(time.HoldsInput());
    int polls = 0;
    while (time.HoldsInput()) {
        EXPECT_FALSE(time.Poll(68, 3)) << "not idle while input is held";
        ASSERT_LT(++polls, 1000);
    }
    EXPECT_EQ(polls, ProgramClock::kQuietPollsBeforeIdle + 1);
    EXPECT_EQ(time.Tick(), 50u);
    time.Look(90);
    ASSERT_TRUE(time.HoldsInput());
    time.LetInputThrough();
    EXPECT_FALSE(time.HoldsInput());
}

}  // namespace
