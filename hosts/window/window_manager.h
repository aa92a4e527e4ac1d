#pragma once

#include <SDL.h>

#include <functional>

namespace hosts {

// True unless the window is on an X display with no window manager to
// honour a full-screen request (a kiosk's bare X session, or Xvfb). Kept
// apart because Xlib's macros clash with ordinary names.
bool WindowManagerPresent(SDL_Window* window);

// False where the window's X display offers no direct rendering (neither
// DRI2, DRI3 nor NVIDIA's GLX): OpenGL there runs on the CPU, and making a
// renderer only to drop it would cost its threads and memory for the whole
// run. True elsewhere (not X11, or a GPU may be there).
bool DisplayMayHaveGpu(SDL_Window* window);

// False only where nothing but an X display is named (DISPLAY set; no
// WAYLAND_DISPLAY, no SDL_VIDEODRIVER) and no X server answers there: a
// display left over from a session that has ended. Opens and closes one
// connection to the server.
bool NamedDisplayAnswers();

// Makes an event sent to one of the program's own windows just as it was
// closed (SDL does so to wake its own event wait) no error; every other X
// error goes to the handler set before (SDL's, then Xlib's). Called after
// SDL's video has started.
void ForgiveEventsSentToClosedWindows();

// Watches one of the program's windows for another X client destroying it
// (as `xdotool windowclose` does): the X errors that SDL's later requests on
// it raise are no error for the program, where Xlib's handler would end it
// with exit 1. Needs ForgiveEventsSentToClosedWindows' handler, and SDL's
// system events on (SDL_SYSWMEVENT), by which the destruction is learned.
void WatchForDestruction(SDL_Window* window);
// Stops watching it: the program is about to destroy it itself.
void StopWatching(SDL_Window* window);
// Takes one of SDL's system events: a watched window's destruction is noted.
void NoteSystemEvent(const SDL_SysWMmsg& message);
// True once another client has destroyed the window. SDL has then already
// taken it as hidden, so destroying the SDL window asks nothing of X that
// waits.
bool WentAway(SDL_Window* window);

// Makes a lost X connection (the server killed or gone) end the program as
// its own failure rather than with Xlib's message and exit 1: `close_first`
// runs (the speaker is closed), then one line on stderr and exit 2. Xlib
// never returns to the program after such an error, so neither does this.
void EndProgramWhenTheDisplayGoes(std::function<void()> close_first);

}  // namespace hosts
