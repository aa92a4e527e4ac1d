#pragma once

namespace scoreboard {

void AdjustSensitivity();

}  // namespace scoreboard
