#pragma once

#include <SDL.h>

#include "hosts/window/text_renderer.h"

namespace hosts {

// Draws a renderer's picture on a window's own surface, standing at `where`
// on black. The cells are drawn straight into the surface where it holds
// 32-bit RGB pixels and the picture fits in it, as it does but for a moment
// in a resize; elsewhere into a picture of its own, copied over by SDL's
// conversion.
class SurfacePicture {
public:
    // Draws the cells the renderer took (TextRenderer::Take), which changed
    // within `changed`: every cell and the bars beside the picture when
    // `whole` (a new surface holds nothing of the last frame), else only the
    // changed ones; and sends them to the display. False when SDL fails.
    bool Draw(SDL_Window* window, TextRenderer& text, const SDL_Rect& where, PixelRect changed, bool whole);

private:
    bool converting_ = false;
    PixelBuffer converted_;  // only while converting_
};

}  // namespace hosts
