#include "hosts/window/window_manager.h"

// Windows has one desktop, always there, with its own window manager and
// GPU drivers: none of the X display's questions arise.

namespace hosts {

bool NamedDisplayAnswers() { return true; }

bool WindowManagerPresent(SDL_Window*) { return true; }

bool DisplayMayHaveGpu(SDL_Window*) { return true; }

void ForgiveEventsSentToClosedWindows() {}

// No other program can take a window of this one's away from it here.
void WatchForDestruction(SDL_Window*) {}

void StopWatching(SDL_Window*) {}

void NoteSystemEvent(const SDL_SysWMmsg&) {}

bool WentAway(SDL_Window*) { return false; }

void EndProgramWhenTheDisplayGoes(std::function<void()>) {}

}  // namespace hosts
