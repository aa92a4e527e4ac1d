#pragma once

#include <SDL.h>

#include "hosts/window/text_renderer.h"

namespace hosts {

// Copies the renderer's picture onto the window's own surface, standing at
// `where` on black: all of it when `whole`, else only the changed cells.
// False when SDL fails at it.
bool DrawPictureOnSurface(SDL_Window* window, const TextRenderer& text, const SDL_Rect& where, PixelRect changed,
                          bool whole);

}  // namespace hosts
