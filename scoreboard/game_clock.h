#pragma once

#include <cstdint>

namespace scoreboard {

bool ClockAtZero();
bool ClockAtLimit();
void TickUp(int16_t& last_tenth, bool& stop);
void TickDown(int16_t& last_tenth, bool& stop);
void RunClock();
void StopClock();
void ResetClock();

}  // namespace scoreboard
