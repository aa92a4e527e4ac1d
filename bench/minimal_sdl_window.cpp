// The anchor of the window's figures: the least an SDL program does to show a
// frame in a window of the board's size, drawn on the window's own surface
// as the window host draws where there is no GPU, and to answer a key press
// with a new frame (its colour turned). Runs until SIGTERM.

#include <SDL.h>

int main() {
    // The surface in memory, sent with X's shared memory, as the window host
    // draws where there is no GPU; SDL would otherwise back it with an
    // OpenGL renderer, run on the CPU here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400, 0);
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return 1;
    // The title panel's blue, so the frame is told from an empty window.
    bool blue = true;
    auto draw = [&] {
        SDL_FillRect(surface, nullptr, blue ? SDL_MapRGB(surface->format, 0, 0, 170) : SDL_MapRGB(surface->format, 0, 170, 0));
        SDL_UpdateWindowSurface(window);
    };
    draw();
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            blue = !blue;
            draw();
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
