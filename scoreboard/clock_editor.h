#pragma once

namespace scoreboard {

void EditClock();
void ShowClockEditHelp();

}  // namespace scoreboard
