#include "hosts/window/window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace hosts {

bool NamedDisplayAnswers() {
    if (!getenv("DISPLAY") || getenv("WAYLAND_DISPLAY") || getenv("SDL_VIDEODRIVER")) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

bool WindowManagerPresent(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // An EWMH window manager names itself on the root window.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data);
    bool present = status == Success && data != nullptr && count == 1;
    if (data) XFree(data);
    return present;
}

bool DisplayMayHaveGpu(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // One round trip for the server's whole list, where asking for each
    // extension would make three before the first frame.
    int count = 0;
    char** extensions = XListExtensions(display, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) found |= std::strcmp(extensions[i], extension) == 0;
    }
    if (extensions) XFreeExtensionList(extensions);
    return found;
}

namespace {

XErrorHandler error_handler_before = nullptr;

// The program's windows watched for destruction by another client: the
// operator's and the hall's, and a hall's window opened again. A destroyed
// one keeps its X id here once the SDL window is gone too (window null), as
// SDL's own requests to destroy it fail after it.
struct Watched {
    SDL_Window* window = nullptr;
    Window x_window = None;
    bool destroyed = false;
};
std::array<Watched, 8> watched;

Watched* WatchedByX(Window x_window) {
    for (Watched& entry : watched) {
        if (entry.x_window != None && entry.x_window == x_window) return &entry;
    }
    return nullptr;
}

Watched* WatchedBySdl(SDL_Window* window) {
    for (Watched& entry : watched) {
        if (entry.window && entry.window == window) return &entry;
    }
    return nullptr;
}

// SDL wakes its event wait by sending the first of its windows an event on
// a second connection; the window may be destroyed on the first connection
// before that event reaches the server. The wake-up is then simply not
// needed, where Xlib's own handler would end the program.
//
// A watched window destroyed by another client makes every request on it
// fail (BadWindow, or BadDrawable for drawing into it) until the program
// learns of it from the DestroyNotify behind them; the window is simply gone.
int ForgiveWakeUpsToClosedWindows(Display* display, XErrorEvent* error) {
    constexpr unsigned char kSendEventRequest = 25;
    if (error->error_code == BadWindow && error->request_code == kSendEventRequest) return 0;
    const bool no_such_window = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (no_such_window && WatchedByX(static_cast<Window>(error->resourceid))) return 0;
    return error_handler_before ? error_handler_before(display, error) : 0;
}

constexpr int kDisplayLostExitCode = 2;
std::function<void()> close_before_display_lost_exit;

int OnDisplayLost(Display*) {
    if (close_before_display_lost_exit) close_before_display_lost_exit();
    std::fputs("scoreboard: the display went away\n", stderr);
    std::fflush(stderr);
    // Nothing may touch the dead connection again, as exit's handlers would.
    _exit(kDisplayLostExitCode);
}

}  // namespace

void ForgiveEventsSentToClosedWindows() {
    XErrorHandler before = XSetErrorHandler(&ForgiveWakeUpsToClosedWindows);
    if (before != &ForgiveWakeUpsToClosedWindows) error_handler_before = before;
}

void WatchForDestruction(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // A free place, else that of a destroyed window whose SDL window is
    // gone too: a long run of windows destroyed from outside forgets one.
    Watched* place = nullptr;
    for (Watched& entry : watched) {
        if (entry.x_window == None) {
            place = &entry;
            break;
        }
        if (!place && !entry.window) place = &entry;
    }
    if (place) *place = {window, info.info.x11.window, false};
}

void StopWatching(SDL_Window* window) {
    Watched* entry = WatchedBySdl(window);
    if (!entry) return;
    if (entry->destroyed) entry->window = nullptr;
    else *entry = {};
}

void NoteSystemEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type != DestroyNotify) return;
    Watched* entry = WatchedByX(event.xdestroywindow.window);
    if (!entry || !entry->window) return;
    // Only the window SDL draws in now: SDL replaces a window by one of
    // another kind for an OpenGL renderer, destroying the first itself.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(entry->window, &info) && info.info.x11.window == entry->x_window) entry->destroyed = true;
}

bool WentAway(SDL_Window* window) {
    const Watched* entry = WatchedBySdl(window);
    return entry && entry->destroyed;
}

void EndProgramWhenTheDisplayGoes(std::function<void()> close_first) {
    close_before_display_lost_exit = std::move(close_first);
    XSetIOErrorHandler(&OnDisplayLost);
}

}  // namespace hosts
