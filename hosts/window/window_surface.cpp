#include "hosts/window/window_surface.h"

namespace hosts {

namespace {

// True when the renderer's pixels can be written into the surface as they
// are: 0x00RRGGBB in 32 bits, with or without an alpha byte above.
bool TakesRendererPixels(const SDL_PixelFormat& format) {
    return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000 && format.Gmask == 0x0000FF00 &&
           format.Bmask == 0x000000FF && (format.Amask == 0 || format.Amask == 0xFF000000);
}

}  // namespace

bool SurfacePicture::Draw(SDL_Window* window, TextRenderer& text, const SDL_Rect& where, PixelRect changed,
                          bool whole) {
    // Taken afresh each frame: a resize replaces the window's surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    const bool direct = TakesRendererPixels(*surface->format) && where.x >= 0 && where.y >= 0 &&
                        where.x + text.Width() <= surface->w && where.y + text.Height() <= surface->h;
    // A surface SDL has made anew holds nothing; neither way of drawing
    // holds what the other drew; the picture of its own goes once the
    // surface takes the pixels again.
    bool redraw = replaced_ || surface != drawn_on_;
    if (direct && converting_) {
        converted_ = PixelBuffer();
        converting_ = false;
        redraw = true;
    } else if (!direct && (!converting_ || converted_.Width() != text.Width() ||
                           converted_.Height() != text.Height())) {
        converted_.Resize(text.Width(), text.Height());
        converting_ = true;
        redraw = true;
    }
    if (redraw) {
        text.Forget();
        changed = {0, 0, text.Width(), text.Height()};
        whole = true;
        // The bars beside a picture that does not fill the window are black.
        const bool bars = where.x > 0 || where.y > 0 || where.w < surface->w || where.h < surface->h;
        if (bars && SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) return false;
        replaced_ = false;
        drawn_on_ = surface;
    }
    if (changed.Empty() && !whole) return true;
    SDL_Rect to{where.x + changed.x, where.y + changed.y, changed.width, changed.height};
    if (changed.Empty()) {
        // Uncovered: the surface still holds the picture.
    } else if (direct) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        PixelTarget target{static_cast<uint8_t*>(surface->pixels) + where.y * surface->pitch + where.x * 4,
                           surface->pitch, 0, 0, surface->format->Amask};
        text.DrawChanged(target);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        text.DrawChanged(converted_.Target());
        // The cells count as drawn now; should they not reach the surface,
        // the next frame draws them all again.
        replaced_ = true;
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(converted_.Pixels(), converted_.Width(),
                                                                  converted_.Height(), 32, converted_.Width() * 4,
                                                                  SDL_PIXELFORMAT_RGB888);
        if (!picture) return false;
        SDL_Rect from{changed.x, changed.y, changed.width, changed.height};
        const bool blitted = SDL_BlitSurface(picture, &from, surface, &to) == 0;
        SDL_FreeSurface(picture);
        if (!blitted) return false;
        replaced_ = false;
    }
    return whole ? SDL_UpdateWindowSurface(window) == 0 : SDL_UpdateWindowSurfaceRects(window, &to, 1) == 0;
}

}  // namespace hosts
