#include "scoreboard/scoring.h"

#include "console/console.h"
#include "scoreboard/board.h"
#include "scoreboard/scoreboard_state.h"

namespace scoreboard {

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
    const int held = State.Key.ShiftFlags % 16;
    if ((held != 1 && held != 2 && held != 5 && held != 6) || State.ScoreHoldOff != 0) return;
    switch (held) {
        case 1: ChangeScore(kVisitorUnits, State.VisitorScore, true); break;
        case 2: ChangeScore(kHomeUnits, State.HomeScore, true); break;
        case 5: ChangeScore(kVisitorUnits, State.VisitorScore, false); break;
        case 6: ChangeScore(kHomeUnits, State.HomeScore, false); break;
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
