#pragma once

#include <SDL.h>

namespace hosts {

// True unless the window is on an X display with no window manager to
// honour a full-screen request (a kiosk's bare X session, or Xvfb). Kept
// apart because Xlib's macros clash with ordinary names.
bool WindowManagerPresent(SDL_Window* window);

}  // namespace hosts
