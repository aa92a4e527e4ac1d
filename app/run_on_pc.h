#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <ostream>

#include <vector>

#include "app/command_line.h"
#include "console/host.h"
#include "hosts/host_options.h"
#include "hosts/serve/screen_feed.h"

namespace app {

// Runs the scoreboard on a fresh emulated PC over the host and gives its
// exit code. runaway_limit: console calls without a wait before the PC gives
// up with console::NeverIdle (0: never).
int RunOnPc(console::Host& host, const CommandLine& command_line, std::chrono::nanoseconds start_of_day,
            uint64_t runaway_limit);

// The screens that a fresh start of the program on this command line shows
// the hall before any key, each once, in order: the title panel as it
// waits, then the board. Found by running it on a PC of its own in virtual time, before the
// real run starts (the program's state is the one run's at a time).
std::vector<hosts::ScreenCells> FreshStartScreens(const CommandLine& command_line);

// Console calls without a wait before the bench calls the program runaway.
inline constexpr uint64_t kRunawayCalls = 10'000'000;
inline constexpr int kNeverIdleExitCode = 4;

// Runs the scoreboard on the headless bench: the script from `script`, the
// answers to `out`, what went wrong to `err`; gives the bench's exit code.
// With a live feed, the screens and tones go to the live server as well.
int RunHeadless(const CommandLine& command_line, std::istream& script, std::ostream& out, std::ostream& err,
                hosts::ScreenFeed* live_feed = nullptr);

}  // namespace app
