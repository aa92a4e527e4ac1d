#pragma once

namespace hosts {

// The platform options that reach a host from the command line.
struct HostOptions {
    bool mute = false;        // --mute: no sound from the speaker
    bool fullscreen = false;  // --fullscreen (window host)
    int display = 0;          // --display=N (window host)
    bool audience = false;    // --audience[=N] (window host): the hall's window
    int audience_display = -1;  // its display; -1: the last
};

}  // namespace hosts
