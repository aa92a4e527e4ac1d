#pragma once

#include <chrono>
#include <cstdint>

#include "app/command_line.h"
#include "console/host.h"

namespace app {

// Runs the scoreboard on a fresh emulated PC over the host and gives its
// exit code. runaway_limit: console calls without a wait before the PC gives
// up with console::NeverIdle (0: never).
int RunOnPc(console::Host& host, const CommandLine& command_line, std::chrono::nanoseconds start_of_day,
            uint64_t runaway_limit);

}  // namespace app
