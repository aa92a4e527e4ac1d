#pragma once

#include <cstdint>

namespace scoreboard {

void SoundSweep(int16_t StartHz, int16_t EndHz, int16_t StepHz, int16_t ToneMs, int16_t Repeats,
                int16_t PauseMs);
void SoundBuzzer();

}  // namespace scoreboard
