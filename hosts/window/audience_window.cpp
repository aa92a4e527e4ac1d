#include "hosts/window/audience_window.h"

#include <algorithm>
#include <iostream>

#include "hosts/window/window_manager.h"
#include "hosts/window/window_surface.h"

namespace hosts {

namespace {

constexpr int kNativeWidth = 640;
constexpr int kNativeHeight = 400;

}  // namespace

std::unique_ptr<AudienceWindow> AudienceWindow::Open(int display, int operator_display, std::string& why_not) {
    const int displays = SDL_GetNumVideoDisplays();
    if (display >= displays) {
        std::cerr << "scoreboard: there is no display " << display << " (there are " << displays
                  << "); showing the audience's window on the last\n";
    }
    if (display < 0 || display >= displays) display = displays - 1;
    SDL_Window* window = nullptr;
    if (displays > 1 || display != operator_display) {
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(display, &bounds);
        window = SDL_CreateWindow("Scoreboard audience", bounds.x, bounds.y, bounds.w, bounds.h,
                                  SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SKIP_TASKBAR);
        if (window && WindowManagerPresent(window)) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // One display: a window in its corner, clear of the operator's
        // centred one where there is room, to be moved and sized.
        SDL_Rect usable{0, 0, kNativeWidth, kNativeHeight};
        SDL_GetDisplayUsableBounds(display, &usable);
        window = SDL_CreateWindow("Scoreboard audience", usable.x, usable.y, kNativeWidth, kNativeHeight,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    }
    if (!window) {
        why_not = std::string("no audience window opens (") + SDL_GetError() + ")";
        return nullptr;
    }
    WatchForDestruction(window);
    std::unique_ptr<AudienceWindow> audience(new AudienceWindow(window));
    audience->Layout();
    return audience;
}

AudienceWindow::~AudienceWindow() {
    if (left_to_process_end_) return;
    SDL_DestroyWindow(window_);
    StopWatching(window_);
}

void AudienceWindow::Close() {
    SDL_HideWindow(window_);
    closed_ = true;
}

void AudienceWindow::Layout() {
    if (closed_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const int width = surface ? surface->w : kNativeWidth;
    const int height = surface ? surface->h : kNativeHeight;
    const CellSize cells = FitCells(width, height);
    if (!sized_ || cells.width != text_.Cells().width || cells.height != text_.Cells().height) {
        text_.Resize(cells);
        sized_ = true;
    }
    where_ = {(width - text_.Width()) / 2, (height - text_.Height()) / 2, text_.Width(), text_.Height()};
    picture_.Replaced();
    repaint_ = true;
}

bool AudienceWindow::Draw(const console::TextScreen& screen, bool blink_on, bool cursor_on) {
    if (closed_) return true;
    const PixelRect changed = text_.Take(screen, blink_on, cursor_on);
    if (changed.Empty() && !repaint_) return true;
    if (!picture_.Draw(window_, text_, where_, changed, repaint_)) return false;
    repaint_ = false;
    return true;
}

}  // namespace hosts
