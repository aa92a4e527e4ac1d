#pragma once

// What the program's start asks of its operating system, one file for Linux
// (platform_posix.cpp) and one for Windows (platform_windows.cpp).

#include <chrono>
#include <memory>
#include <string>

#include "console/host.h"
#include "hosts/host_options.h"

namespace app {

// The wall clock's time of day, local, from midnight.
std::chrono::nanoseconds LocalTimeOfDay();

// True when a display may be reached: on Linux one is named (DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER); Windows always has its desktop.
bool DisplaySet();

bool StandardInputIsTerminal();

// The terminal host, or nullptr with the reason.
std::unique_ptr<console::Host> OpenTerminal(const hosts::HostOptions& options, std::string& why_not);

}  // namespace app
