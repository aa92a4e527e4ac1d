#pragma once

// The size of the PC's cells in an output, and the font size each cell's
// text is drawn from: pure rules over the font table, shared by the window
// and the live page, which is written from them.

#include "hosts/common/cp437_font.h"

namespace hosts {

// The cell size for an output of width x height pixels, keeping the 8x16
// cell's shape; at least one pixel by two.
struct CellSize {
    int width = 8;
    int height = 16;
};
CellSize FitCells(int output_width, int output_height);

// How text is drawn in cells of a size: which font, times what whole
// number, and where the glyph stands in the cell. The font times the scale
// is the tallest that fits the cell; of two as tall, the larger font, whose
// strokes are finer. A cell smaller than every font gets the smallest,
// shrunk (scale 0).
struct TextFace {
    const Cp437Font* font = nullptr;
    int scale = 1;
    int left = 0, top = 0;
};
TextFace FaceFor(CellSize cells);

}  // namespace hosts
