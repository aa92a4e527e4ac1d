#include "hosts/window/window_manager.h"

// Windows has one desktop, always there, with its own window manager and
// GPU drivers: none of the X display's questions arise.

namespace hosts {

bool NamedDisplayAnswers() { return true; }

bool WindowManagerPresent(SDL_Window*) { return true; }

bool DisplayMayHaveGpu(SDL_Window*) { return true; }

void ForgiveEventsSentToClosedWindows() {}

void EndProgramWhenTheDisplayGoes(std::function<void()>) {}

}  // namespace hosts
