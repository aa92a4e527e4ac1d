#pragma once

namespace scoreboard {

void ReadClock();
void ApplyScoringKeys();
void CheckScoringKeys();

}  // namespace scoreboard
