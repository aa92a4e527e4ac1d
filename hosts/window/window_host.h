#pragma once

// The window host: the scoreboard in an SDL2 window for a projector or a
// second screen, with left and right Shift and the speaker's sound.

#include <memory>
#include <string>

#include "console/host.h"
#include "hosts/host_options.h"

namespace hosts {

// Opens the scoreboard's window (full screen with options.fullscreen, on
// display options.display). When no display opens: nullptr, and why_not
// says why in one line.
std::unique_ptr<console::Host> CreateWindowHost(const HostOptions& options, std::string& why_not);

}  // namespace hosts
