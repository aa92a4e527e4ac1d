// The look of every attribute byte on a colour and on a monochrome display,
// and the cursor's shape in its cell.

#include "console/cell_look.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::CellLook;
using console::DisplayKind;
using console::LookOfAttribute;

TEST(LookOfAttribute, ColourShowsTheForegroundBackgroundAndBlinkBitsOfEveryAttribute) {
    for (int attribute = 0; attribute < 256; ++attribute) {
        SCOPED_TRACE(testing::Message() << std::hex << attribute << "h");
        const CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), DisplayKind::Color);
        EXPECT_EQ(look.foreground, attribute & 0x0F);
        EXPECT_EQ(look.background, (attribute >> 4) & 0x07);
        EXPECT_EQ(look.blinks, attribute >= 0x80);
        EXPECT_TRUE(look.visible);
        EXPECT_FALSE(look.underline);
    }
}

// Every attribute on a monochrome display, a row per high digit and a column
// per low digit: . nothing, n normal, b bright, u underlined, U bright and
// underlined, r reverse video. Bit 7 only adds blink.
TEST(LookOfAttribute, MonochromeShowsEveryAttributeAsAnMdaDoes) {
    const std::string table[16] = {
        ".unnnnnn.Ubbbbbb", "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb",
        "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb", "runnnnnnrUbbbbbb",
        ".unnnnnn.Ubbbbbb", "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb",
        "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb", "nunnnnnnbUbbbbbb", "runnnnnnrUbbbbbb",
    };
    for (int attribute = 0; attribute < 256; ++attribute) {
        SCOPED_TRACE(testing::Message() << std::hex << attribute << "h");
        const char expected = table[attribute >> 4][static_cast<size_t>(attribute & 15)];
        const CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), DisplayKind::Monochrome);
        CellLook want;
        switch (expected) {
        case '.': want = {.foreground = 0, .background = 0, .visible = false}; break;
        case 'n': want = {.foreground = 7, .background = 0}; break;
        case 'b': want = {.foreground = 15, .background = 0}; break;
        case 'u': want = {.foreground = 7, .background = 0, .underline = true}; break;
        case 'U': want = {.foreground = 15, .background = 0, .underline = true}; break;
        case 'r': want = {.foreground = 0, .background = 7}; break;
        }
        want.blinks = expected != '.' && attribute >= 0x80;
        EXPECT_EQ(look, want) << "expected " << expected;
    }
}

TEST(LookOfAttribute, ColoursAreTheCgaPalette) {
    const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int color = 0; color < 16; ++color) EXPECT_EQ(console::PcColorRgb(color), rgb[color]) << color;
    const CellLook look = LookOfAttribute(0x1E, DisplayKind::Color);
    EXPECT_EQ(look.ForegroundRgb(), 0xFFFF55u);
    EXPECT_EQ(look.BackgroundRgb(), 0x0000AAu);
}

TEST(CursorShapeOf, CountsTheLinesInTheCellOfTheAdapterThatSetThem) {
    struct Case {
        uint8_t start, end;
        console::CursorShape shape;
        bool block;
    };
    for (Case c : {Case{6, 7, {6, 8, 8}, false},       // a CGA's underline
                   Case{12, 13, {12, 14, 14}, false},  // an MDA's, and a VGA's
                   Case{0, 7, {0, 8, 8}, true},        // a CGA's block
                   Case{0, 13, {0, 14, 14}, true},     // an MDA's block
                   Case{4, 7, {4, 8, 8}, false},       // the lower half
                   Case{7, 2, {7, 8, 8}, false},       // an end before the start runs to the bottom
                   Case{6, 31, {6, 14, 14}, true}}) {  // lines beyond the cell stop at its bottom
        SCOPED_TRACE(testing::Message() << int{c.start} << "-" << int{c.end});
        const console::CursorShape shape = console::CursorShapeOf(c.start, c.end);
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(shape.IsBlock(), c.block);
    }
}

}  // namespace
