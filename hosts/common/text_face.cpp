#include "hosts/common/text_face.h"

#include <algorithm>

#include "console/host.h"

namespace hosts {

CellSize FitCells(int output_width, int output_height) {
    int width = std::min(output_width / console::TextScreen::kColumns,
                         output_height / (2 * console::TextScreen::kRows));
    width = std::max(width, 1);
    return {width, 2 * width};
}

TextFace FaceFor(CellSize cells) {
    TextFace face;
    face.font = &kCp437Fonts.front();
    face.scale = 0;
    int tallest = 0;
    for (const Cp437Font& font : kCp437Fonts) {
        const int scale = std::min(cells.width / font.width, cells.height / font.height);
        if (scale >= 1 && font.height * scale >= tallest) {
            tallest = font.height * scale;
            face.font = &font;
            face.scale = scale;
        }
    }
    if (face.scale > 0) {
        face.left = (cells.width - face.font->width * face.scale) / 2;
        face.top = (cells.height - face.font->height * face.scale) / 2;
    }
    return face;
}

}  // namespace hosts
