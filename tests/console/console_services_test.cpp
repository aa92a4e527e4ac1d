#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/ctrl_break.h"
#include "support/pc/virtual_host.h"

namespace {

using namespace console;
using support::PcFixture;

class ConsoleTest : public ::testing::Test {
protected:
    uint8_t CharAt(int column, int row) { return fixture.pc.Screen().Char(column - 1, row - 1); }
    uint8_t AttrAt(int column, int row) { return fixture.pc.Screen().Attr(column - 1, row - 1); }
    std::string RowText(int row, int from, int to) {
        std::string text;
        for (int column = from; column <= to; ++column) text += static_cast<char>(CharAt(column, row));
        return text;
    }
    PcFixture fixture;
};

TEST_F(ConsoleTest, StartsWithTheAttributeUnderTheCursorAndTheWholeScreenAsWindow) {
    EXPECT_EQ(TextAttribute(), 0x07);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    MoveCursor(80, 25);
    EXPECT_EQ(CursorColumn(), 80);
    EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, MoveCursorIgnoresPositionsOutsideTheWindow) {
    SetWindow(10, 5, 20, 8);
    struct Case {
        int column, row;
        bool moves;
    };
    const Case cases[] = {{1, 1, true}, {11, 4, true}, {0, 1, false}, {1, 0, false},
                          {12, 1, false}, {1, 5, false}, {-1, 2, false}};
    for (const Case& c : cases) {
        MoveCursor(2, 2);
        MoveCursor(c.column, c.row);
        int want_column = c.moves ? c.column : 2;
        int want_row = c.moves ? c.row : 2;
        EXPECT_EQ(CursorColumn(), want_column) << c.column << "," << c.row;
        EXPECT_EQ(CursorRow(), want_row) << c.column << "," << c.row;
    }
}

TEST_F(ConsoleTest, SetWindowIgnoresBadRectanglesAndHomesTheCursor) {
    MoveCursor(5, 5);
    const int bad[][4] = {{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {20, 1, 10, 25}, {1, 9, 80, 8}};
    for (const auto& r : bad) {
        SetWindow(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(CursorColumn(), 5);
        EXPECT_EQ(CursorRow(), 5);
    }
    SetWindow(30, 10, 40, 12);
    EXPECT_EQ(ThePc().CursorColumn0(), 29);
    EXPECT_EQ(ThePc().CursorRow0(), 9);
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, WritingWrapsAtTheWindowEdgeAndScrollsBelowItsBottom) {
    SetWindow(10, 5, 13, 6);
    TextAttribute() = 0x1E;
    WriteText("ABCDEFGH");
    // The bottom-right cell's write wrapped below the window and scrolled it.
    EXPECT_EQ(RowText(5, 10, 13), "EFGH");
    EXPECT_EQ(RowText(6, 10, 13), "    ");
    EXPECT_EQ(AttrAt(10, 6), 0x1E);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CharAt(9, 5), ' ');  // outside the window nothing moved
    EXPECT_EQ(AttrAt(14, 6), 0x07);
}

TEST_F(ConsoleTest, WritingTheBottomRightCellOfTheScreenScrolls) {
    MoveCursor(1, 1);
    WriteText("top");
    MoveCursor(80, 25);
    WriteChar('X');
    EXPECT_EQ(RowText(1, 1, 3), "   ");
    EXPECT_EQ(CharAt(80, 24), 'X');
    EXPECT_EQ(CharAt(80, 25), ' ');
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, ControlCodesMoveTheCursorWithoutWriting) {
    MoveCursor(5, 3);
    WriteText("ab\x08\x08\x08\x08\x08\x08" "c");
    EXPECT_EQ(RowText(3, 5, 6), "ab");
    EXPECT_EQ(CharAt(1, 3), 'c');  // backspace stops at column 1
    MoveCursor(5, 3);
    WriteText("\r\nz");
    EXPECT_EQ(CharAt(1, 4), 'z');
    MoveCursor(7, 10);
    WriteText("\n");
    EXPECT_EQ(CursorColumn(), 7);  // line feed keeps the column
    EXPECT_EQ(CursorRow(), 11);
}

TEST_F(ConsoleTest, BeepSoundsWithoutWriting) {
    MoveCursor(3, 3);
    WriteChar(7);
    EXPECT_EQ(CharAt(3, 3), ' ');
    EXPECT_EQ(CursorColumn(), 3);
    ASSERT_EQ(fixture.host.tones.size(), 2u);
    EXPECT_TRUE(fixture.host.tones[0].on);
    EXPECT_FALSE(fixture.host.tones[1].on);
}

TEST_F(ConsoleTest, ClearsUseTheCurrentAttribute) {
    WriteText("hello world");
    TextAttribute() = 0x4F;
    MoveCursor(6, 1);
    ClearToLineEnd();
    EXPECT_EQ(RowText(1, 1, 6), "hello ");
    EXPECT_EQ(AttrAt(5, 1), 0x07);
    EXPECT_EQ(AttrAt(80, 1), 0x4F);
    EXPECT_EQ(CursorColumn(), 6);
    SetWindow(2, 2, 4, 3);
    ClearWindow();
    EXPECT_EQ(AttrAt(2, 2), 0x4F);
    EXPECT_EQ(AttrAt(4, 3), 0x4F);
    EXPECT_EQ(AttrAt(5, 3), 0x07);
    EXPECT_EQ(AttrAt(2, 4), 0x07);
}

TEST_F(ConsoleTest, ForegroundAndBackgroundKeepToTheirBits) {
    struct Case {
        uint8_t before;
        bool foreground;
        int value;
        uint8_t after;
    };
    const Case cases[] = {
        {0x87, true, 12, 0x0C},  {0x17, true, 15, 0x1F},  {0x17, true, 16, 0x90},
        {0x17, true, 31, 0x9F},  {0x07, true, 0, 0x00},   {0x8F, false, 1, 0x9F},
        {0x0F, false, 15, 0x7F}, {0x7F, false, 8, 0x0F},  {0x0F, false, 4, 0x4F},
    };
    for (const Case& c : cases) {
        TextAttribute() = c.before;
        if (c.foreground) {
            SetForeground(c.value);
        } else {
            SetBackground(c.value);
        }
        EXPECT_EQ(TextAttribute(), c.after) << std::hex << int(c.before) << " " << c.foreground << " " << c.value;
    }
}

TEST_F(ConsoleTest, SetTextModeClearsAndPutsBackTheStartAttribute) {
    SetWindow(5, 5, 10, 10);
    TextAttribute() = 0x4E;
    WriteText("x");
    SetTextMode(3);
    EXPECT_EQ(TextAttribute(), 0x07);
    EXPECT_EQ(CharAt(5, 5), ' ');
    MoveCursor(80, 25);
    EXPECT_EQ(CursorColumn(), 80);  // the window is the whole screen again
}

TEST(ProgramArgument, SplitsTheCommandLineIntoWords) {
    console::Machine::Options options;
    options.arguments = {"M", "two words", "\tx"};
    PcFixture fixture(options);
    EXPECT_EQ(ProgramArgument(1), "M");
    EXPECT_EQ(ProgramArgument(2), "two");
    EXPECT_EQ(ProgramArgument(3), "words");
    EXPECT_EQ(ProgramArgument(4), "x");
    EXPECT_EQ(ProgramArgument(5), "");
    EXPECT_EQ(ProgramArgument(0), "");
}

TEST(UpperCaseChar, ChangesOnlyTheSmallLetters) {
    for (int code = 0; code < 256; ++code) {
        auto ch = static_cast<uint8_t>(code);
        uint8_t want = (code >= 'a' && code <= 'z') ? static_cast<uint8_t>(code - 32) : ch;
        EXPECT_EQ(UpperCaseChar(ch), want) << code;
    }
}

TEST_F(ConsoleTest, ReadKeyCharKeepsBackTheScanCodeOfAnExtendedKey) {
    fixture.host.Type({0, 59});  // F1
    fixture.host.Type({'a', 30});
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKeyChar(), 0);
    // The kept-back scan code counts as waiting but is not in the BIOS buffer.
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(fixture.pc.Keys().Count(), 1);
    EXPECT_EQ(ReadKeyChar(), 59);
    EXPECT_EQ(ReadKeyChar(), 'a');
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, ReadKeyCharWaitsInTheHostForAKey) {
    fixture.host.on_wait = [&] { fixture.host.Type({'q', 16}); };
    EXPECT_EQ(ReadKeyChar(), 'q');
    EXPECT_GE(fixture.host.waits, 1);
}

TEST_F(ConsoleTest, ToneOnProgramsTheTimerAndIgnoresTheLowestFrequencies) {
    const int asked[] = {18, 19, 1000, 2500};
    for (int hz : asked) ToneOn(hz);
    ToneOff();
    ASSERT_EQ(fixture.host.tones.size(), 4u);
    EXPECT_EQ(fixture.host.tones[0].asked_hz, 19);
    EXPECT_EQ(fixture.host.tones[0].divisor, 62799);
    EXPECT_EQ(fixture.host.tones[1].divisor, 1193);
    EXPECT_NEAR(fixture.host.tones[1].FrequencyHz(), 1000.15, 0.01);
    EXPECT_EQ(fixture.host.tones[2].divisor, 477);
    EXPECT_FALSE(fixture.host.tones[3].on);
}

TEST_F(ConsoleTest, WaitMsLetsTheTimePassInTheHost) {
    WaitMs(0);
    EXPECT_EQ(fixture.host.now.count(), 0);
    WaitMs(500);
    EXPECT_EQ(fixture.host.now, std::chrono::milliseconds(500));
}

TEST_F(ConsoleTest, CtrlBreakAtTheNextKeyReadEmptiesTheBufferWritesCaretCAndEnds) {
    fixture.host.Type({'a', 30});
    fixture.host.Type({'b', 48});
    fixture.pc.Keys().PressCtrlBreak();
    TextAttribute() = 0x1F;
    MoveCursor(10, 4);
    try {
        KeyWaiting();
        FAIL() << "Ctrl-Break did not end the program";
    } catch (const ProgramTermination& termination) {
        EXPECT_EQ(termination.exit_code, kCtrlBreakExitCode);
    }
    EXPECT_EQ(RowText(4, 10, 11), "^C");
    EXPECT_EQ(AttrAt(10, 4), 0x1F);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_TRUE(fixture.pc.Keys().Empty());
}

TEST_F(ConsoleTest, CtrlBreakAlsoActsAtAConsoleWrite) {
    fixture.pc.Keys().PressCtrlBreak();
    EXPECT_THROW(WriteText("x"), ProgramTermination);
    EXPECT_EQ(CharAt(1, 1), '^');
}

}  // namespace
