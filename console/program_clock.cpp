#include "program_clock.h"

#include <algorithm>

#include "dos_clock.h"
#include "host.h"

namespace console {

uint64_t ProgramClock::ReadTick(uint64_t wall_tick) {
    if (seen_tick_ < wall_tick && !moved_since_pass_read_) {
        ++seen_tick_;
        moved_since_pass_read_ = true;
    }
    if (keyboard_checked_) {
        keyboard_checked_ = false;
        moved_since_pass_read_ = false;
    }
    read_tick_ = seen_tick_;
    return seen_tick_;
}

void ProgramClock::Look(uint64_t wall_tick) {
    // Between two looks the wall moves on a tick now and then; two or more
    // mean the program was held up between them.
    if (wall_tick > last_look_tick_ + 1) input_held_until_ = std::max(input_held_until_, wall_tick);
    last_look_tick_ = std::max(last_look_tick_, wall_tick);
}

bool ProgramClock::Poll(uint64_t wall_tick, uint64_t changes) {
    bool idle = false;
    if (wall_tick == last_poll_tick_ && seen_tick_ == last_poll_seen_tick_ && changes == last_poll_changes_) {
        if (++quiet_polls_ >= kQuietPollsBeforeIdle) {
            quiet_polls_ = 0;
            // Polls with the program's tick standing still read no time: no
            // more ticks are coming, so held input goes through instead.
            idle = !HoldsInput();
            LetInputThrough();
        }
    } else {
        quiet_polls_ = 0;
    }
    NotePoll(wall_tick, changes);
    return idle;
}

void ProgramClock::NotePoll(uint64_t wall_tick, uint64_t changes) {
    last_poll_tick_ = wall_tick;
    last_poll_seen_tick_ = seen_tick_;
    last_poll_changes_ = changes;
}

void ProgramClock::NoteWait(std::chrono::nanoseconds asleep_at, std::chrono::nanoseconds deadline,
                            std::chrono::nanoseconds awake_at) {
    const auto given_until = std::max(asleep_at, std::min(awake_at, deadline));
    const uint64_t given = DosClock::TickAt(given_until) - DosClock::TickAt(asleep_at);
    seen_tick_ += given;
    if (given != 0) moved_since_pass_read_ = true;
    const uint64_t awake_tick = DosClock::TickAt(awake_at);
    if (awake_tick > DosClock::TickAt(given_until)) input_held_until_ = std::max(input_held_until_, awake_tick);
    last_look_tick_ = std::max(last_look_tick_, awake_tick);
    timeline_ = std::max(timeline_, std::min(deadline, awake_at));
}

std::chrono::nanoseconds ProgramClock::Timeline(std::chrono::nanoseconds wall_now) {
    if (wall_now - timeline_ > kSpeakerLeeway) timeline_ = wall_now;
    return timeline_;
}

void ProgramClock::ReachDeadline(std::chrono::nanoseconds deadline) { timeline_ = std::max(timeline_, deadline); }

}  // namespace console
