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
    // The window's surface is replaced (a resize, full screen) or the
    // picture moved in it: the next frame draws every cell and the bars.
    void Replaced() { replaced_ = true; }
    // Draws the cells the renderer took (TextRenderer::Take), which changed
    // within `changed`, and sends them to the display; all of the window
    // when `whole` (uncovered). False when SDL fails at it.
    bool Draw(SDL_Window* window, TextRenderer& text, const SDL_Rect& where, PixelRect changed, bool whole);

private:
    bool replaced_ = true;
    const SDL_Surface* drawn_on_ = nullptr;  // the surface last drawn on
    bool converting_ = false;
    PixelBuffer converted_;  // only while converting_
};

}  // namespace hosts
