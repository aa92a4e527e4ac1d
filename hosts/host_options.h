#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/host.h"

namespace hosts {

// The PC's video memory as one screen shows it.
using ScreenCells = std::array<uint8_t, console::TextScreen::kBytes>;

// The platform options that reach a host from the command line.
struct HostOptions {
    bool mute = false;        // --mute: no sound from the speaker
    bool fullscreen = false;  // --fullscreen (window host)
    int display = 0;          // --display=N (window host)
    bool audience = false;    // --audience[=N] (window host): the hall's window
    int audience_display = -1;  // its display; -1: the last
    // What a fresh start of the same program shows the hall before any key
    // (the title panel as it waits, then the board): a window closed while
    // the hall sees one of these loses nothing.
    std::vector<ScreenCells> fresh_start_screens;
};

}  // namespace hosts
