#include "toolkit/text_placement.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "test_pc.h"

namespace {

using toolkit_test::TestPc;

TEST(RepeatChar, GivesNCopies) {
    EXPECT_EQ(toolkit::RepeatChar(205, 0), "");
    EXPECT_EQ(toolkit::RepeatChar(32, 13), std::string(13, ' '));
    EXPECT_EQ(toolkit::RepeatChar(205, 255), std::string(255, '\xCD'));
}

TEST(WriteCentered, PutsTheMiddleOnColumnForty) {
    struct Case {
        std::string_view text;
        int first_column;
        int last_column;
    };
    for (const Case c : {Case{"SCOREBOARD HELP SHEET", 30, 50}, Case{"Esc - EXIT", 35, 44}, Case{"X", 40, 40},
                         Case{"XY", 39, 40}}) {
        TestPc pc;
        toolkit::WriteCentered(2, c.text);
        EXPECT_EQ(pc.Text(2, c.first_column, c.last_column), c.text);
        EXPECT_EQ(pc.Char(c.first_column - 1, 2), ' ') << c.text;
        EXPECT_EQ(pc.Char(c.last_column + 1, 2), ' ') << c.text;
        EXPECT_EQ(console::CursorColumn(), c.last_column + 1) << c.text;
        EXPECT_EQ(console::CursorRow(), 2) << c.text;
    }
}

TEST(WriteCentered, TooLongATextIsWrittenWhereTheCursorIs) {
    TestPc pc;
    console::MoveCursor(1, 5);
    const std::string text(82, '#');  // column 40 - 41 = -1
    toolkit::WriteCentered(2, text);
    EXPECT_EQ(pc.Char(1, 5), '#');
    EXPECT_EQ(pc.Char(2, 6), '#');  // 80 + 2 characters
    EXPECT_EQ(pc.Char(3, 6), ' ');
    EXPECT_EQ(pc.Char(1, 2), ' ');
}

TEST(WriteAt, WritesInTheCurrentAttributeAndLeavesTheCursorAfter) {
    TestPc pc;
    console::TextAttribute() = 0x1E;
    toolkit::WriteAt(78, 3, "ABCD");  // runs past column 80 and wraps
    EXPECT_EQ(pc.Text(3, 78, 80), "ABC");
    EXPECT_EQ(pc.Char(1, 4), 'D');
    EXPECT_EQ(pc.Attr(78, 3), 0x1E);
    EXPECT_EQ(console::CursorColumn(), 2);
    EXPECT_EQ(console::CursorRow(), 4);
}

TEST(WriteAt, OffTheScreenWritesAtTheCursor) {
    TestPc pc;
    console::MoveCursor(10, 10);
    toolkit::WriteAt(0, 3, "Q");
    toolkit::WriteAt(5, 26, "R");
    EXPECT_EQ(pc.Text(10, 10, 11), "QR");
}

TEST(CursorLeft, MovesLeftAndStaysWhenItWouldLeaveTheScreen) {
    TestPc pc;
    console::MoveCursor(10, 4);
    toolkit::CursorLeft(3);
    EXPECT_EQ(console::CursorColumn(), 7);
    console::MoveCursor(1, 4);
    toolkit::CursorLeft(1);
    EXPECT_EQ(console::CursorColumn(), 1);
    EXPECT_EQ(console::CursorRow(), 4);
    console::MoveCursor(79, 4);
    toolkit::CursorLeft(-2);  // 81: off the screen
    EXPECT_EQ(console::CursorColumn(), 79);
}

}  // namespace
