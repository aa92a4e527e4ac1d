// The text screen as pixels: colours, an MDA's attributes, the cursor's
// shape, and blocks and lines that tile their cells at any size.

#include "hosts/window/text_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>


namespace {

class Screen {
public:
    Screen() {
        for (int i = 0; i < console::TextScreen::kBytes; i += 2) {
            bytes_[static_cast<size_t>(i)] = ' ';
            bytes_[static_cast<size_t>(i) + 1] = 0x07;
        }
        screen_.cells = bytes_.data();
        screen_.cursor_visible = false;
    }
    void Put(int column, int row, uint8_t ch, uint8_t attr) {
        bytes_[static_cast<size_t>((row * 80 + column) * 2)] = ch;
        bytes_[static_cast<size_t>((row * 80 + column) * 2 + 1)] = attr;
    }
    void Fill(uint8_t ch, uint8_t attr) {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) Put(column, row, ch, attr);
    }
    console::TextScreen& Get() { return screen_; }

private:
    std::array<uint8_t, console::TextScreen::kBytes> bytes_{};
    console::TextScreen screen_;
};

// The renderer drawing into a picture in memory of its own.
class Picture {
public:
    explicit Picture(hosts::CellSize cells) {
        renderer_.Resize(cells);
        pixels_.Resize(renderer_.Width(), renderer_.Height());
    }
    hosts::PixelRect Draw(const console::TextScreen& screen, bool blink_visible, bool cursor_visible) {
        const hosts::PixelRect changed = renderer_.Take(screen, blink_visible, cursor_visible);
        renderer_.DrawChanged(pixels_.Target());
        return changed;
    }
    int Width() const { return renderer_.Width(); }
    int Height() const { return renderer_.Height(); }
    uint32_t PixelAt(int x, int y) const { return pixels_.At(x, y); }
    hosts::TextRenderer& Renderer() { return renderer_; }

private:
    hosts::TextRenderer renderer_;
    hosts::PixelBuffer pixels_;
};

TEST(FitCells, KeepsTheCellsShapeInAnyOutput) {
    struct Case {
        int width, height, cell_width, cell_height;
    };
    for (Case c : {Case{640, 400, 8, 16}, Case{1280, 1024, 16, 32}, Case{1920, 1080, 21, 42},
                   Case{3840, 2160, 43, 86}, Case{700, 400, 8, 16}, Case{100, 50, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto cells = hosts::FitCells(c.width, c.height);
        EXPECT_EQ(cells.width, c.cell_width);
        EXPECT_EQ(cells.height, c.cell_height);
    }
}

TEST(CursorRowsOf, MapsTheCursorLinesOntoThePixelRowsOfTheCell) {
    struct Case {
        uint8_t start, end;
        int cell_height, first, stop;
    };
    for (Case c : {Case{6, 7, 16, 12, 16},    // a CGA's underline cursor, in 8 lines
                   Case{12, 13, 16, 13, 16},  // an MDA's, in 14
                   Case{0, 7, 16, 0, 16},     // a CGA's block
                   Case{6, 7, 32, 24, 32}, Case{12, 13, 28, 24, 28}}) {
        SCOPED_TRACE(testing::Message() << int{c.start} << "-" << int{c.end} << " in " << c.cell_height);
        auto rows = hosts::CursorRowsOf(console::CursorShapeOf(c.start, c.end), c.cell_height);
        EXPECT_EQ(rows.first, c.first);
        EXPECT_EQ(rows.end, c.stop);
    }
}

// At sizes that are no multiple of the font, blocks fill their cells and
// lines meet their neighbours' with no seam.
TEST(TextRenderer, BlocksAndLinesTileCellsOfAnySize) {
    for (hosts::CellSize size : {hosts::CellSize{13, 26}, hosts::CellSize{21, 42}, hosts::CellSize{5, 10}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Picture renderer(size);
        Screen screen;
        screen.Fill(219, 0x0F);  // full blocks everywhere: not one dark pixel
        renderer.Draw(screen.Get(), true, true);
        int dark = 0;
        for (int y = 0; y < renderer.Height(); ++y)
            for (int x = 0; x < renderer.Width(); ++x) dark += renderer.PixelAt(x, y) != 0xFFFFFF;
        EXPECT_EQ(dark, 0);

        // Lower half blocks: the lower half of each cell, to the row.
        screen.Fill(220, 0x0F);
        renderer.Draw(screen.Get(), true, true);
        for (int y = 0; y < size.height; ++y) {
            bool lit = renderer.PixelAt(size.width * 3 + size.width / 2, size.height * 5 + y) == 0xFFFFFF;
            EXPECT_EQ(lit, y >= size.height / 2) << "row " << y;
        }

        // A row of horizontal lines and a column of vertical ones join.
        screen.Fill(' ', 0x07);
        for (int column = 0; column < 80; ++column) screen.Put(column, 10, 196, 0x07);
        for (int row = 0; row < 25; ++row) screen.Put(40, row, 179, 0x07);
        renderer.Draw(screen.Get(), true, true);
        int line_y = -1;
        for (int y = 0; y < size.height && line_y < 0; ++y)
            if (renderer.PixelAt(0, size.height * 10 + y) != 0) line_y = size.height * 10 + y;
        ASSERT_GE(line_y, 0);
        for (int x = 0; x < 40 * size.width; ++x) ASSERT_EQ(renderer.PixelAt(x, line_y), 0xAAAAAAu) << "x " << x;
        int line_x = -1;
        for (int x = 0; x < size.width && line_x < 0; ++x)
            if (renderer.PixelAt(40 * size.width + x, 0) != 0) line_x = 40 * size.width + x;
        ASSERT_GE(line_x, 0);
        for (int y = 0; y < renderer.Height(); ++y) ASSERT_EQ(renderer.PixelAt(line_x, y), 0xAAAAAAu) << "y " << y;
    }
}

TEST(FaceFor, TakesTheFontSizeTimesAWholeNumberThatFillsTheMostOfTheCell) {
    struct Case {
        hosts::CellSize cells;
        int font_width, scale, left, top;
    };
    for (Case c : {Case{{8, 16}, 8, 1, 0, 0},       // 640x400
                   Case{{14, 28}, 14, 1, 0, 0},     // 1280x720
                   Case{{16, 32}, 16, 1, 0, 0},     // of 16x32 and twice 8x16, the finer
                   Case{{19, 38}, 6, 3, 0, 1},      // 6x12 three times is taller than 16x32
                   Case{{21, 42}, 10, 2, 0, 1},     // 1920x1080
                   Case{{24, 48}, 12, 2, 0, 0},
                   Case{{43, 86}, 14, 3, 0, 1},     // 3840x2160
                   Case{{7, 14}, 6, 1, 0, 1},
                   Case{{5, 10}, 6, 0, 0, 0}}) {    // smaller than every size: shrunk
        SCOPED_TRACE(testing::Message() << c.cells.width << "x" << c.cells.height);
        hosts::TextFace face = hosts::FaceFor(c.cells);
        EXPECT_EQ(face.font->width, c.font_width);
        EXPECT_EQ(face.font->height, 2 * c.font_width);
        EXPECT_EQ(face.scale, c.scale);
        EXPECT_EQ(face.left, c.left);
        EXPECT_EQ(face.top, c.top);
    }
}

// From a 640x400 window to a 3840x2160 screen the letters' box fills at
// least 85 % of the cell's height.
TEST(FaceFor, FillsNearlyTheWholeCellAtEverySizeFrom640x400To3840x2160) {
    for (int width = 8; width <= hosts::FitCells(3840, 2160).width; ++width) {
        hosts::TextFace face = hosts::FaceFor({width, 2 * width});
        const double filled = static_cast<double>(face.font->height * face.scale) / (2 * width);
        EXPECT_GE(filled, 0.85) << width << "x" << 2 * width;
        EXPECT_LE(face.font->width * face.scale, width);
    }
}

TEST(TextRenderer, TextIsItsFaceScaledByAWholeNumberAndCentred) {
    Picture renderer({21, 42});  // 10x20 twice, one pixel over across and two down
    Screen screen;
    screen.Put(2, 3, 'A', 0x1E);
    renderer.Draw(screen.Get(), true, true);
    const hosts::Cp437Font& font = *hosts::FaceFor({21, 42}).font;
    ASSERT_EQ(font.width, 10);
    int lit_rows = 0;
    for (int y = 0; y < 42; ++y) {
        bool row_lit = false;
        for (int x = 0; x < 21; ++x) {
            int font_x = x / 2, font_y = (y - 1) / 2;
            bool inside = x < 20 && y >= 1 && font_y < 20;
            bool lit = inside && font.Lit('A', font_x, font_y);
            row_lit |= lit;
            ASSERT_EQ(renderer.PixelAt(2 * 21 + x, 3 * 42 + y), lit ? 0xFFFF55u : 0x0000AAu) << x << "," << y;
        }
        lit_rows += row_lit;
    }
    // A capital fills well over half the cell's height.
    EXPECT_GE(lit_rows, 42 * 53 / 100);
}

TEST(TextRenderer, DrawsOnlyWhatChangedBlinkAndCursorIncluded) {
    Picture renderer({8, 16});
    Screen screen;
    auto all = renderer.Draw(screen.Get(), true, true);
    EXPECT_EQ(all.width, 640);
    EXPECT_EQ(all.height, 400);
    EXPECT_TRUE(renderer.Draw(screen.Get(), true, true).Empty());

    screen.Put(5, 2, 'X', 0x8F);  // blinking
    auto one = renderer.Draw(screen.Get(), true, true);
    EXPECT_EQ(one.x, 40);
    EXPECT_EQ(one.y, 32);
    EXPECT_EQ(one.width, 8);
    EXPECT_EQ(one.height, 16);
    // In the blink's off phase the cell shows its background only.
    EXPECT_FALSE(renderer.Draw(screen.Get(), false, true).Empty());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(renderer.PixelAt(40 + x, 32 + y), 0u);

    screen.Get().cursor_visible = true;
    screen.Get().cursor_column = 10;
    screen.Get().cursor_row = 24;
    screen.Get().cursor_start = 6;
    screen.Get().cursor_end = 7;
    auto cursor = renderer.Draw(screen.Get(), false, true);
    EXPECT_EQ(cursor.x, 80);
    EXPECT_EQ(cursor.y, 384);
    EXPECT_EQ(renderer.PixelAt(80, 384 + 13), 0xAAAAAAu);  // in the cell's colour, on its bottom quarter
    EXPECT_EQ(renderer.PixelAt(80, 384 + 5), 0u);
    renderer.Draw(screen.Get(), false, false);  // the cursor's off phase
    EXPECT_EQ(renderer.PixelAt(80, 384 + 13), 0u);

    // Pixels lost (a new surface): every cell again.
    renderer.Renderer().Forget();
    auto again = renderer.Draw(screen.Get(), false, false);
    EXPECT_EQ(again.width, 640);
    EXPECT_EQ(again.height, 400);
}

// A window's surface holds the picture at its place among longer rows, with
// an alpha byte in some formats; a texture's locked rectangle holds only
// the changed cells' rectangle, and none of the last frame. Both get the
// pixels a picture of its own gets, and nothing is written beside them.
TEST(TextRenderer, DrawsTheSamePixelsIntoASurfaceAndIntoALockedRectangle) {
    Screen screen;
    screen.Put(0, 0, 'S', 0x1F);
    screen.Put(79, 24, 219, 0x4E);
    screen.Put(40, 12, 'w', 0x70);
    Picture reference({8, 16});
    reference.Draw(screen.Get(), true, true);

    constexpr uint32_t kUntouched = 0x12345678;
    const int surface_width = 700, surface_height = 440, left = 30, top = 20;
    std::vector<uint32_t> surface(static_cast<size_t>(surface_width * surface_height), kUntouched);
    hosts::TextRenderer on_surface;
    on_surface.Resize({8, 16});
    on_surface.Take(screen.Get(), true, true);
    on_surface.DrawChanged({reinterpret_cast<uint8_t*>(&surface[static_cast<size_t>(top * surface_width + left)]),
                            surface_width * 4, 0, 0, 0xFF000000});
    int wrong = 0, touched_beside = 0;
    for (int y = 0; y < surface_height; ++y) {
        for (int x = 0; x < surface_width; ++x) {
            const uint32_t pixel = surface[static_cast<size_t>(y * surface_width + x)];
            const bool inside = x >= left && x < left + 640 && y >= top && y < top + 400;
            if (inside) wrong += pixel != (reference.PixelAt(x - left, y - top) | 0xFF000000);
            else touched_beside += pixel != kUntouched;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(touched_beside, 0);

    hosts::TextRenderer texture;
    hosts::PixelBuffer texture_pixels;
    texture.Resize({8, 16});
    texture_pixels.Resize(640, 400);
    texture.Take(screen.Get(), true, true);
    texture.DrawChanged(texture_pixels.Target());
    screen.Put(3, 4, 'A', 0x1E);
    screen.Put(10, 6, 'B', 0x4F);
    reference.Draw(screen.Get(), true, true);
    const hosts::PixelRect rect = texture.Take(screen.Get(), true, true);
    EXPECT_EQ(rect.x, 3 * 8);
    EXPECT_EQ(rect.y, 4 * 16);
    EXPECT_EQ(rect.width, 8 * 8);
    EXPECT_EQ(rect.height, 3 * 16);
    const int pitch_pixels = rect.width + 5;
    std::vector<uint32_t> locked(static_cast<size_t>(pitch_pixels * rect.height), kUntouched);
    texture.DrawWithin({reinterpret_cast<uint8_t*>(locked.data()), pitch_pixels * 4, rect.x, rect.y, 0}, rect);
    wrong = touched_beside = 0;
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < pitch_pixels; ++x) {
            const uint32_t pixel = locked[static_cast<size_t>(y * pitch_pixels + x)];
            if (x < rect.width) wrong += pixel != reference.PixelAt(rect.x + x, rect.y + y);
            else touched_beside += pixel != kUntouched;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(touched_beside, 0);
    EXPECT_TRUE(texture.Take(screen.Get(), true, true).Empty());
}

}  // namespace
