#pragma once

// The audience's window (--audience[=N]): the operator's picture again, for
// the hall, borderless and full screen on a display of its own (an ordinary
// second window when there is only one display). It only shows: it never
// keeps the keyboard, and the window host hands focus straight back to the
// operator's window when it is given it.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "console/host.h"
#include "hosts/window/text_renderer.h"
#include "hosts/window/window_surface.h"

namespace hosts {

class AudienceWindow {
public:
    // Opens on display `display`, the last one when it is -1 or past the
    // last; nullptr and why when no window opens.
    static std::unique_ptr<AudienceWindow> Open(int display, int operator_display, std::string& why_not);
    ~AudienceWindow();
    AudienceWindow(const AudienceWindow&) = delete;
    AudienceWindow& operator=(const AudienceWindow&) = delete;

    // SDL's id of the window, to tell its events from the operator's.
    uint32_t Id() const { return SDL_GetWindowID(window_); }
    SDL_Window* Window() const { return window_; }
    // Fits the picture to the window's size again.
    void Layout();
    void MarkRepaint() { repaint_ = true; }
    // Draws the screen with the blink phases the operator's window shows;
    // false when SDL fails at it.
    bool Draw(const console::TextScreen& screen, bool blink_on, bool cursor_on);
    // Takes it off the screen for good. The window itself lives on, hidden,
    // until the host ends, so that events SDL still holds for it are known
    // as the hall's and never taken for the operator's window.
    void Close();
    bool Closed() const { return closed_; }
    // Leaves SDL's window to the end of the process, which takes it with its
    // X connection: destroyed at the program's end it could race a wake-up
    // SDL has just sent it (see the window host's end).
    void LeaveToTheProcessEnd() { left_to_process_end_ = true; }

private:
    explicit AudienceWindow(SDL_Window* window) : window_(window) {}

    SDL_Window* window_;
    TextRenderer text_;
    SurfacePicture picture_;
    bool sized_ = false;
    SDL_Rect where_{};  // the picture's place in the window
    bool repaint_ = true;
    bool closed_ = false;
    bool left_to_process_end_ = false;
};

}  // namespace hosts
