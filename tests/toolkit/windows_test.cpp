#include "toolkit/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "console/console.h"
#include "test_pc.h"
#include "toolkit/adapter.h"
#include "toolkit/text_placement.h"

namespace {

using toolkit_test::TestPc;

struct Cell {
    uint8_t character = 0;
    uint8_t attribute = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Rect {
    int left, top, right, bottom;
    bool Contains(int column, int row) const {
        return column >= left && column <= right && row >= top && row <= bottom;
    }
};

// The cells that a shadow of the rectangle re-colours: the rectangle moved
// two columns right and one row down, less the rectangle itself.
bool InShadow(const Rect& box, int column, int row) {
    return Rect{box.left + 2, box.top + 1, box.right + 2, box.bottom + 1}.Contains(column, row) &&
           !box.Contains(column, row);
}

using Snapshot = std::vector<Cell>;

Snapshot Take(const TestPc& pc) {
    Snapshot cells;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) cells.push_back({pc.Char(column, row), pc.Attr(column, row)});
    }
    return cells;
}

// Compares every cell of the screen with what `expected` says of it, given
// what was there before; stops at the first few differences.
void ExpectScreen(const TestPc& pc, const Snapshot& before,
                  const std::function<Cell(int column, int row, Cell old)>& expected, const std::string& what) {
    int differences = 0;
    for (int row = 1; row <= 25 && differences < 5; ++row) {
        for (int column = 1; column <= 80 && differences < 5; ++column) {
            const Cell old = before[static_cast<size_t>((row - 1) * 80 + column - 1)];
            const Cell want = expected(column, row, old);
            const Cell got{pc.Char(column, row), pc.Attr(column, row)};
            if (got != want) {
                ++differences;
                ADD_FAILURE() << what << ": cell (" << column << ", " << row << ") is " << int{got.character} << "/"
                              << std::hex << int{got.attribute} << ", want " << std::dec << int{want.character}
                              << "/" << std::hex << int{want.attribute};
            }
        }
    }
}

// Every cell holds `character` in `attribute`.
void FillScreen(uint8_t character, uint8_t attribute) {
    console::Machine& pc = console::ThePc();
    const console::FarPointer screen{pc.DisplaySegment(), 0, nullptr};
    for (uint32_t at = 0; at < 4000; at += 2) {
        pc.WriteByte(screen, at, character);
        pc.WriteByte(screen, at + 1, attribute);
    }
}

struct ShadowCase {
    uint8_t covered;
    uint8_t color_shadow;
    uint8_t mono_shadow;
};

constexpr ShadowCase kShadowCases[] = {
    {0x0F, 0x07, 0x07}, {0x07, 0x00, 0x00}, {0x00, 0x08, 0x00}, {0x70, 0x08, 0x00}, {0x7F, 0x07, 0x07},
    {0x17, 0x01, 0x07}, {0x1B, 0x07, 0x07}, {0x47, 0x04, 0x07}, {0x20, 0x07, 0x07},
    // Beyond the examples: the blink bit of the covered background becomes
    // bright in the shadow's foreground, and the result never blinks.
    {0x97, 0x09, 0x07}, {0x8F, 0x07, 0x07},
};

TEST(DrawShadowedWindow, ShadowsEveryExampleInColourAndMonochrome) {
    const Rect box{13, 7, 67, 18};
    for (bool color_mode : {true, false}) {
        for (const ShadowCase& c : kShadowCases) {
            TestPc pc;
            toolkit_test::UseStandardRoles(color_mode);
            FillScreen('Z', c.covered);
            const Snapshot before = Take(pc);
            toolkit::SetColorRole(toolkit::ColorRole::Dialog);
            const uint8_t window_attribute = console::TextAttribute();
            const uint8_t shadow = color_mode ? c.color_shadow : c.mono_shadow;
            const std::string what = std::string(color_mode ? "colour" : "monochrome") + " over " +
                                     std::to_string(c.covered);

            toolkit::DrawShadowedWindow(box.left, box.top, box.right, box.bottom);

            ExpectScreen(pc, before, [&](int column, int row, Cell old) {
                if (box.Contains(column, row)) return Cell{' ', window_attribute};
                if (InShadow(box, column, row)) return Cell{old.character, shadow};
                return old;
            }, what);
            EXPECT_EQ(console::TextAttribute(), window_attribute) << what;
        }
    }
}

TEST(ShadowAttribute, SetsOnlyTheForegroundOverABlackBackground) {
    TestPc pc;
    for (bool color_mode : {true, false}) {
        toolkit_test::UseStandardRoles(color_mode);
        for (const ShadowCase& c : kShadowCases) {
            console::TextAttribute() = 0x8E;  // black background, blink and a foreground to replace
            toolkit::ShadowAttribute(c.covered);
            EXPECT_EQ(console::TextAttribute(), color_mode ? c.color_shadow : c.mono_shadow)
                << (color_mode ? "colour" : "monochrome") << " over " << int{c.covered};
        }
    }
}

TEST(ReadCell, GivesTheCellAndLeavesTheCursorOnIt) {
    TestPc pc;
    console::TextAttribute() = 0x3C;
    toolkit::WriteAt(17, 9, "Q");
    uint8_t character = 0;
    uint8_t attribute = 0;
    toolkit::ReadCell(17, 9, character, attribute);
    EXPECT_EQ(character, 'Q');
    EXPECT_EQ(attribute, 0x3C);
    EXPECT_EQ(console::CursorColumn(), 17);
    EXPECT_EQ(console::CursorRow(), 9);
}

TEST(ClearArea, BlanksTheRectangleAndGivesTheWholeScreenBack) {
    TestPc pc;
    pc.FillPattern();
    const Snapshot before = Take(pc);
    console::TextAttribute() = 0x1E;
    toolkit::ClearArea(5, 3, 9, 4);
    ExpectScreen(pc, before, [](int column, int row, Cell old) {
        return Rect{5, 3, 9, 4}.Contains(column, row) ? Cell{' ', 0x1E} : old;
    }, "ClearArea");
    EXPECT_EQ(console::CursorColumn(), 1);
    EXPECT_EQ(console::CursorRow(), 1);
    toolkit::WriteAt(80, 24, "X");  // only reachable with the whole screen as window
    EXPECT_EQ(pc.Char(80, 24), 'X');
}

TEST(DrawFrame, DrawsTheBorderInEachStyle) {
    struct Style {
        int style;
        uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
    };
    for (const Style s : {Style{0, 205, 186, 201, 187, 200, 188}, Style{1, 196, 179, 218, 191, 192, 217}}) {
        TestPc pc;
        pc.FillPattern();
        const Snapshot before = Take(pc);
        console::TextAttribute() = 0x4F;
        const Rect frame{10, 5, 20, 9};
        toolkit::DrawFrame(frame.left, frame.right, frame.top, frame.bottom, s.style);
        ExpectScreen(pc, before, [&](int column, int row, Cell old) {
            const bool left = column == frame.left, right = column == frame.right;
            const bool top = row == frame.top, bottom = row == frame.bottom;
            if (!frame.Contains(column, row)) return old;
            if (top && left) return Cell{s.top_left, 0x4F};
            if (top && right) return Cell{s.top_right, 0x4F};
            if (bottom && left) return Cell{s.bottom_left, 0x4F};
            if (bottom && right) return Cell{s.bottom_right, 0x4F};
            if (top || bottom) return Cell{s.horizontal, 0x4F};
            if (left || right) return Cell{s.vertical, 0x4F};
            return old;
        }, "style " + std::to_string(s.style));
    }
}

TEST(DrawFrame, UnknownStyleDrawsNothingAndANarrowFrameHasNoHorizontals) {
    TestPc pc;
    pc.FillPattern();
    const Snapshot before = Take(pc);
    toolkit::DrawFrame(10, 20, 5, 9, 2);
    ExpectScreen(pc, before, [](int, int, Cell old) { return old; }, "style 2");

    console::TextAttribute() = 0x07;
    toolkit::DrawFrame(10, 11, 5, 7, 0);
    ExpectScreen(pc, before, [](int column, int row, Cell old) {
        if (row == 5 && column == 10) return Cell{201, 0x07};
        if (row == 5 && column == 11) return Cell{187, 0x07};
        if (row == 7 && column == 10) return Cell{200, 0x07};
        if (row == 7 && column == 11) return Cell{188, 0x07};
        if (row == 6 && (column == 10 || column == 11)) return Cell{186, 0x07};
        return old;
    }, "left + 1 = right");
}

struct DialogCase {
    const char* caller;
    int title_rows, body_rows, footer_rows, width;
    Rect box;
    int separator_1, separator_2;
};

// The four dialogs the program opens, all shadowed and unshifted.
constexpr DialogCase kDialogCases[] = {
    {"help sheet", 1, 18, 1, 52, {13, 1, 67, 24}, 3, 22},
    {"clock editor help", 1, 6, 1, 50, {14, 7, 66, 18}, 9, 16},
    {"team names", 1, 6, 1, 40, {19, 7, 61, 18}, 9, 16},
    {"sensitivity", 1, 3, 1, 40, {19, 9, 61, 17}, 11, 15},
};

// What a dialog box looks like inside its box: the double frame one column
// in from each side, the two separators with their tees, blanks elsewhere.
Cell DialogCell(const DialogCase& d, int column, int row, uint8_t attribute) {
    const int frame_left = d.box.left + 1, frame_right = d.box.right - 1;
    if (column < frame_left || column > frame_right) return {' ', attribute};
    const bool top = row == d.box.top, bottom = row == d.box.bottom;
    const bool separator = row == d.separator_1 || row == d.separator_2;
    if (column == frame_left) {
        return {static_cast<uint8_t>(top ? 201 : bottom ? 200 : separator ? 204 : 186), attribute};
    }
    if (column == frame_right) {
        return {static_cast<uint8_t>(top ? 187 : bottom ? 188 : separator ? 185 : 186), attribute};
    }
    if (top || bottom || separator) return {205, attribute};
    return {' ', attribute};
}

TEST(OpenDialog, DrawsTheFourDialogsOfTheProgram) {
    for (const DialogCase& d : kDialogCases) {
        TestPc pc;
        toolkit_test::UseStandardRoles(true);
        FillScreen('x', 0x0F);
        const Snapshot before = Take(pc);
        toolkit::SetColorRole(toolkit::ColorRole::HelpSheet);
        toolkit::OpenDialog(d.title_rows, d.body_rows, d.footer_rows, d.width, true, 0, 0);
        ExpectScreen(pc, before, [&](int column, int row, Cell old) {
            if (d.box.Contains(column, row)) return DialogCell(d, column, row, 0x4F);
            if (InShadow(d.box, column, row)) return Cell{old.character, 0x07};
            return old;
        }, d.caller);
        EXPECT_EQ(console::TextAttribute(), 0x4F) << d.caller;
    }
}

TEST(OpenDialog, WithoutShadowTouchesNothingOutsideTheBox) {
    const DialogCase& d = kDialogCases[2];
    TestPc pc;
    pc.FillPattern();
    const Snapshot before = Take(pc);
    console::TextAttribute() = 0x17;
    toolkit::OpenDialog(d.title_rows, d.body_rows, d.footer_rows, d.width, false, 0, 0);
    ExpectScreen(pc, before, [&](int column, int row, Cell old) {
        return d.box.Contains(column, row) ? DialogCell(d, column, row, 0x17) : old;
    }, "no shadow");
}

TEST(OpenDialog, ShiftsMoveTheBox) {
    struct Case {
        int column_shift, row_shift;
        Rect box;
    };
    // Width 40 and 11 rows: W = 42, H = 11. A negative odd row sum truncates
    // toward zero: (-3 + 26 - 11) / 2 = 6, (-27 + 26 - 11) / 2 = -6.
    for (const Case c : {Case{5, 2, {24, 8, 66, 19}}, Case{-3, -3, {16, 6, 58, 17}}}) {
        TestPc pc;
        console::TextAttribute() = 0x17;
        toolkit::OpenDialog(1, 5, 2, 40, false, c.column_shift, c.row_shift);
        EXPECT_EQ(pc.Char(c.box.left + 1, c.box.top), 201) << c.column_shift;
        EXPECT_EQ(pc.Char(c.box.right - 1, c.box.bottom), 188) << c.column_shift;
        EXPECT_EQ(pc.Char(c.box.left + 1, c.box.top + 2), 204) << c.column_shift;
        EXPECT_EQ(pc.Char(c.box.right - 1, c.box.top + 1 + 5 + 2), 185) << c.column_shift;
        EXPECT_EQ(pc.Attr(c.box.left, c.box.top), 0x17) << c.column_shift;
        EXPECT_EQ(pc.Attr(c.box.left - 1, c.box.top), 0x07) << c.column_shift;
    }
}

TEST(ShowNotice, DrawsACentredFramedBoxInTheNoticeColours) {
    for (bool color_mode : {true, false}) {
        TestPc pc;
        toolkit_test::UseStandardRoles(color_mode);
        FillScreen('x', 0x0F);
        const Snapshot before = Take(pc);
        const uint8_t notice = color_mode ? 0x20 : 0x70;
        const uint8_t shadow = 0x07;  // over white on black, in both modes
        const Rect box{29, 11, 51, 15};
        const Rect frame{30, 11, 50, 15};
        const std::string text = "Buzzer Sound On";

        toolkit::ShowNotice(text);

        ExpectScreen(pc, before, [&](int column, int row, Cell old) {
            if (InShadow(box, column, row)) return Cell{old.character, shadow};
            if (!box.Contains(column, row)) return old;
            if (row == 13 && column >= 33 && column <= 47) {
                return Cell{static_cast<uint8_t>(text[static_cast<size_t>(column - 33)]), notice};
            }
            const bool on_side = column == frame.left || column == frame.right;
            const bool on_edge = row == frame.top || row == frame.bottom;
            if (on_side && on_edge) {
                const uint8_t corner = row == frame.top ? (column == frame.left ? 218 : 191)
                                                        : (column == frame.left ? 192 : 217);
                return Cell{corner, notice};
            }
            if (on_edge && frame.Contains(column, row)) return Cell{196, notice};
            if (on_side) return Cell{179, notice};
            return Cell{' ', notice};
        }, color_mode ? "colour" : "monochrome");
        EXPECT_EQ(console::TextAttribute(), notice);
        EXPECT_FALSE(pc.Screen().cursor_visible);
    }
}

TEST(WriteBlankField, BlanksTheFieldInTheInputColoursAndKeepsTheAttribute) {
    for (bool color_mode : {true, false}) {
        TestPc pc;
        toolkit_test::UseStandardRoles(color_mode);
        pc.FillPattern();
        const Snapshot before = Take(pc);
        console::TextAttribute() = 0x9E;
        console::MoveCursor(39, 11);
        toolkit::WriteBlankField(13);
        ExpectScreen(pc, before, [](int column, int row, Cell old) {
            return row == 11 && column >= 39 && column <= 51 ? Cell{' ', 0x70} : old;
        }, color_mode ? "colour" : "monochrome");
        EXPECT_EQ(console::TextAttribute(), 0x9E);
        EXPECT_EQ(console::CursorColumn(), 52);
        EXPECT_EQ(console::CursorRow(), 11);
    }
}

}  // namespace
