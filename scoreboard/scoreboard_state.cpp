#include "scoreboard/scoreboard_state.h"

namespace scoreboard {

ScoreboardState State;

void ResetScoreboardState() { State = ScoreboardState{}; }

}  // namespace scoreboard
