// Preloaded into the real program by the window host's tests, so that SDL
// calls fail as a lost GPU or a broken display would make them fail.
//
// SCOREBOARD_FAIL_SDL=NAME:N makes the SDL call NAME (SDL_CreateTexture,
// SDL_LockTexture, SDL_RenderCopy, SDL_UpdateWindowSurface,
// SDL_UpdateWindowSurfaceRects, SDL_SetWindowFullscreen or SDL_UpperBlit,
// which is SDL_BlitSurface) fail from its Nth call on, N counted from 1;
// NAME:N-M from its Nth to its Mth call only. Only calls from the program
// pass through here; SDL's calls within itself do not.

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// True when the call `name` is to fail this time.
bool Fails(const char* name) {
    static const char* setting = std::getenv("SCOREBOARD_FAIL_SDL");
    static int calls = 0;
    if (!setting) return false;
    const char* colon = std::strchr(setting, ':');
    if (!colon || std::string(setting, colon) != name) return false;
    char* last = nullptr;
    const long first = std::strtol(colon + 1, &last, 10);
    ++calls;
    if (calls < first || (*last == '-' && calls > std::atol(last + 1))) return false;
    SDL_SetError("%s failed as the test asked", name);
    return true;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    if (Fails("SDL_CreateTexture")) return nullptr;
    return Real<decltype(&SDL_CreateTexture)>("SDL_CreateTexture")(renderer, format, access, w, h);
}

int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch) {
    if (Fails("SDL_LockTexture")) return -1;
    return Real<decltype(&SDL_LockTexture)>("SDL_LockTexture")(texture, rect, pixels, pitch);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to) {
    if (Fails("SDL_RenderCopy")) return -1;
    return Real<decltype(&SDL_RenderCopy)>("SDL_RenderCopy")(renderer, texture, from, to);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    if (Fails("SDL_UpdateWindowSurface")) return -1;
    return Real<decltype(&SDL_UpdateWindowSurface)>("SDL_UpdateWindowSurface")(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    if (Fails("SDL_UpdateWindowSurfaceRects")) return -1;
    return Real<decltype(&SDL_UpdateWindowSurfaceRects)>("SDL_UpdateWindowSurfaceRects")(window, rects, count);
}

int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
    if (Fails("SDL_SetWindowFullscreen")) return -1;
    return Real<decltype(&SDL_SetWindowFullscreen)>("SDL_SetWindowFullscreen")(window, flags);
}

int SDL_UpperBlit(SDL_Surface* from, const SDL_Rect* from_rect, SDL_Surface* to, SDL_Rect* to_rect) {
    if (Fails("SDL_UpperBlit")) return -1;
    return Real<decltype(&SDL_UpperBlit)>("SDL_UpperBlit")(from, from_rect, to, to_rect);
}

}  // extern "C"
