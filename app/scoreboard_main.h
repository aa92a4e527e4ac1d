#pragma once

// What both of the program's executables do once started: read the
// platform's options, pick the host, run the scoreboard on the emulated PC.
// `scoreboard` has no window in it (no SDL, so a terminal host stays small)
// and hands a window over to `scoreboard-window`, which has all the hosts.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "console/host.h"
#include "hosts/host_options.h"

namespace app {

// Opens the window host, or gives nullptr with the reason.
using OpenWindow = std::function<std::unique_ptr<console::Host>(const hosts::HostOptions&, std::string& why_not)>;

// The command line read; or the exit code where it ends the program already
// (a bad option, --help, --version), with what it says written out.
struct Started {
    std::optional<int> exit_code;
    CommandLine command_line;
};
Started ReadCommandLine(int argc, char** argv);

// True when the window is tried first: asked for, or by default with a
// display set.
bool TriesTheWindow(const CommandLine& command_line);

// Runs the program on the front-end the command line picks and gives its exit
// code.
int RunFrontEnd(const CommandLine& command_line, const OpenWindow& open_window);

}  // namespace app
