#pragma once

namespace scoreboard {

void ShowHelpSheet();
void CustomizeNames();

}  // namespace scoreboard
