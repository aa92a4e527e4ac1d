#pragma once

#include <string_view>

namespace scoreboard {

inline constexpr std::string_view kProgramTitle = " THE BRAMBLEWICK SERIES -- Utilities (Scoreboard)";

// The program entry: start-up, title panel, main loop, title panel, exit.
// Returns the exit code (0); Ctrl-Break ends it through ProgramTermination.
int RunProgram();
// Puts the program's globals (the display settings and the state record)
// back to their values before start-up, so that every run on a new PC (main's
// one run, each test, each benchmark) begins as the first did.
void StartFresh();
void ConfigureDisplay();
void RunScoreboard();

}  // namespace scoreboard
