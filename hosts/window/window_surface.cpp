#include "hosts/window/window_surface.h"

namespace hosts {

bool DrawPictureOnSurface(SDL_Window* window, const TextRenderer& text, const SDL_Rect& where, PixelRect changed,
                          bool whole) {
    // Taken afresh each frame: a resize replaces the window's surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(text.Pixels()), text.Width(), text.Height(), 32,
        text.Width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (!picture) return false;
    bool drawn = true;
    if (whole) {
        SDL_Rect to = where;
        // The bars beside a picture that does not fill the window are black.
        const bool bars = where.x > 0 || where.y > 0 || where.w < surface->w || where.h < surface->h;
        drawn = (!bars || SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) == 0) &&
                SDL_BlitSurface(picture, nullptr, surface, &to) == 0 && SDL_UpdateWindowSurface(window) == 0;
    } else if (!changed.Empty()) {
        SDL_Rect from{changed.x, changed.y, changed.width, changed.height};
        SDL_Rect to{where.x + changed.x, where.y + changed.y, changed.width, changed.height};
        drawn = SDL_BlitSurface(picture, &from, surface, &to) == 0 && SDL_UpdateWindowSurfaceRects(window, &to, 1) == 0;
    }
    SDL_FreeSurface(picture);
    return drawn;
}

}  // namespace hosts
