#pragma once

namespace console {

// Acts on a raised Ctrl-Break: empties the keyboard buffer, writes ^C and a
// line break at the cursor and ends the program with exit code 130. Called at
// every key read and console write.
void CheckCtrlBreak();

// The exit code of a program ended by Ctrl-Break, as a shell reports SIGINT.
inline constexpr int kCtrlBreakExitCode = 130;

}  // namespace console
