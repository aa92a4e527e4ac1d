#include "scoreboard/scoring.h"

#include "console/console.h"
#include "console/keyboard.h"
#include "scoreboard/board.h"
#include "scoreboard/scoreboard_state.h"

namespace scoreboard {

namespace {

namespace shift_bit = console::shift_bit;

// The shift keys held, as the low four bits of the shift state give them.
constexpr int kHeldKeyBits = shift_bit::kRightShift | shift_bit::kLeftShift | shift_bit::kCtrl | shift_bit::kAlt;
// The four values that score.
constexpr int kVisitorsMore = shift_bit::kRightShift;
constexpr int kHomeMore = shift_bit::kLeftShift;
constexpr int kVisitorsLess = shift_bit::kCtrl | shift_bit::kRightShift;
constexpr int kHomeLess = shift_bit::kCtrl | shift_bit::kLeftShift;

}  // namespace

// Every loop that waits reads the time here, so the hold-off counts one step
// for each timer tick seen, however many reads fall within it.
void ReadClock() {
    State.PrevHundredths = State.Hundredths;
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
    console::GetClock(hour, minute, second, hundredths);
    State.Second = second;
    State.Hundredths = hundredths;
    if (State.ScoreHoldOff != 0 && State.Hundredths != State.PrevHundredths) --State.ScoreHoldOff;
}

// Only right Shift, left Shift, Ctrl and Alt count; the lock bits above them
// are ignored. Both Shifts, Ctrl alone and anything with Alt score nothing.
void ApplyScoringKeys() {
    const int held = State.Key.ShiftFlags & kHeldKeyBits;
    if ((held != kVisitorsMore && held != kHomeMore && held != kVisitorsLess && held != kHomeLess) ||
        State.ScoreHoldOff != 0) {
        return;
    }
    switch (held) {
        case kVisitorsMore: ChangeScore(kVisitorUnits, State.VisitorScore, true); break;
        case kHomeMore: ChangeScore(kHomeUnits, State.HomeScore, true); break;
        case kVisitorsLess: ChangeScore(kVisitorUnits, State.VisitorScore, false); break;
        case kHomeLess: ChangeScore(kHomeUnits, State.HomeScore, false); break;
        default: break;
    }
    // Also after taking a point from a score already at 0: a held key waits
    // its turn either way.
    State.ScoreHoldOff = State.Sensitivity;
}

void CheckScoringKeys() {
    ReadClock();
    ApplyScoringKeys();
}

}  // namespace scoreboard
