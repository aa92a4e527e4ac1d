#pragma once

#include <string_view>

namespace scoreboard {

inline constexpr std::string_view kProgramTitle = " THE BRAMBLEWICK SERIES -- Utilities (Scoreboard)";

// The program entry: start-up, title panel, main loop, title panel, exit.
// Returns the exit code (0); Ctrl-Break ends it through ProgramTermination.
int RunProgram();
void ConfigureDisplay();
void RunScoreboard();

}  // namespace scoreboard
