#pragma once

// The window program: `scoreboard-window`, installed beside `scoreboard`
// (SCOREBOARD_WINDOW_PROGRAM gives where, from the folder `scoreboard` is
// in), holds the window host and SDL with it.

#include <string>

namespace app {

// Where the window program stands, found from this program's own file,
// never from the environment.
std::string WindowProgramPath();

// Replaces this process by the window program with the same arguments and
// environment (the same process, so its signals and exit code are the
// caller's). Returns only when it cannot, with the reason.
std::string StartWindowProgram(char** argv);

// From the window program: replaces this process by `scoreboard` with the
// same arguments and --frontend=terminal, so a terminal run carries no SDL.
// Returns only when it cannot.
void StartTerminalProgram(int argc, char** argv);

}  // namespace app
