#pragma once

#include <chrono>
#include <cstdint>

namespace console {

// The program's own time, kept apart from the wall's. The program sees time
// in two ways: the timer tick that its time reads give (the DOS time of day),
// and the timeline on which its waits end and its speaker changes are
// stamped. Both follow the host's monotonic clock, the wall, except after
// the program was held up (its process stopped or starved, or woken late
// from a wait); what it sees then is decided here. The class reads no clock:
// the PC tells it what the wall said at each look, so tests give it any
// history of wake-ups they like.
//
// Invariants:
// - Tick() never runs backwards and never passes the wall's tick at the
//   latest look.
// - A pass of a polling loop begins where the program looks at the keyboard.
//   From one pass's first time read to the next pass's, Tick() moves on at
//   most once, unless a wait in between gave it more. So the ticks missed in
//   a hold-up are handed one a pass, and no change of the tenth or the second
//   goes unseen.
// - A wait's ticks up to its deadline, or up to the input that ended it,
//   were the program's to give away: they come at once and are never handed
//   back. Only the ticks of a wake-up later than the deadline are handed.
// - The timeline never runs backwards and is never more than kSpeakerLeeway
//   behind the wall when read. A wait that ran to its deadline leaves it at
//   the deadline however late the wake-up came, so waits in a row add up
//   exactly; a wait ended by input leaves it at the moment the wait ended.
// - Input read after a hold-up (a wake-up later than its deadline, or the wall
//   two ticks or more on since the last look) is held back until the ticks
//   missed in it have been handed: the program cannot know when in the
//   hold-up a key went down, so it takes it as pressed at the moment it went
//   on, and a Shift pressed in a stall never scores for the stall. A loop
//   that reads no time is handed no ticks, so its input is let through once
//   it would go idle, and a wait for a key lets it through at once.
// - The program is idle, and may wait in the host until the next tick, only
//   after kQuietPollsBeforeIdle polls in a row that found the same wall tick,
//   the same program tick and nothing changed. A program catching up sees a
//   new tick each pass, so it never waits until it has caught up.
class ProgramClock {
public:
    // Polls in a row with no change and no new tick before the program is
    // taken for idle. A loop of this program settles within two passes of
    // three polls each (six quiet polls at most, over every bench script);
    // the margin keeps a pass's private bookkeeping (a key taken in one pass
    // and acted on in the next) from ever being cut short. Every idle wake
    // at a tick runs these polls again, so the margin is what a wake costs.
    static constexpr int kQuietPollsBeforeIdle = 16;

    explicit ProgramClock(uint64_t wall_tick)
        : seen_tick_(wall_tick), read_tick_(wall_tick), last_look_tick_(wall_tick) {}

    // The tick the program sees.
    uint64_t Tick() const { return seen_tick_; }
    // Whether the tick moved on since the program's last time read, as a
    // wait gives it ticks: its next read counts a tick it has not read yet.
    bool MovedSinceRead() const { return seen_tick_ != read_tick_; }

    // The program looked at the keyboard: the next time read is a new pass's.
    void NoteKeyboardCheck() { keyboard_checked_ = true; }
    // A time read with the wall at `wall_tick`: hands the program one tick it
    // missed, unless its tick has moved already since this pass began.
    uint64_t ReadTick(uint64_t wall_tick);

    // The PC looks at the wall, at `wall_tick`, before it reads input.
    void Look(uint64_t wall_tick);
    // Whether input read now must wait until the missed ticks are handed.
    bool HoldsInput() const { return seen_tick_ < input_held_until_; }
    // The program waits for a key, so it takes input as it comes.
    void LetInputThrough() { input_held_until_ = 0; }

    // A place where the program looks at an input, with the wall at
    // `wall_tick` and `changes` the PC's count of everything seen or done.
    // True when the program is idle: the PC should wait in the host until
    // the next tick or input, then tell NotePoll what it finds after.
    bool Poll(uint64_t wall_tick, uint64_t changes);
    void NotePoll(uint64_t wall_tick, uint64_t changes);

    // A wait in the host that began at `asleep_at`, was asked to end at
    // `deadline` and ended at `awake_at` (host times).
    void NoteWait(std::chrono::nanoseconds asleep_at, std::chrono::nanoseconds deadline,
                  std::chrono::nanoseconds awake_at);

    // Where the program stands on its timeline, with the wall at `wall_now`.
    std::chrono::nanoseconds Timeline(std::chrono::nanoseconds wall_now);
    // A wait on the timeline ran until `deadline`.
    void ReachDeadline(std::chrono::nanoseconds deadline);

private:
    uint64_t seen_tick_;
    uint64_t read_tick_;                  // what the last time read gave
    bool keyboard_checked_ = false;       // since the last time read
    bool moved_since_pass_read_ = false;  // the tick, since this pass's first read
    uint64_t last_look_tick_;             // the wall's, at the latest look or wake-up
    uint64_t input_held_until_ = 0;       // see HoldsInput()

    uint64_t last_poll_tick_ = ~0ull;
    uint64_t last_poll_seen_tick_ = ~0ull;
    uint64_t last_poll_changes_ = ~0ull;
    int quiet_polls_ = 0;

    std::chrono::nanoseconds timeline_{0};
};

}  // namespace console
