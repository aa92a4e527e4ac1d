#include "hosts/common/screen_note.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Screen = std::array<uint8_t, console::TextScreen::kBytes>;
using namespace std::chrono_literals;

uint8_t CharAt(const Screen& cells, int column, int row) {  // 1-based, as the screen counts
    return cells[static_cast<size_t>(((row - 1) * 80 + column - 1) * 2)];
}
uint8_t AttrAt(const Screen& cells, int column, int row) {
    return cells[static_cast<size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}
std::string TextAt(const Screen& cells, int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(CharAt(cells, column + i, row));
    return text;
}

Screen Filled() {
    Screen cells;
    for (size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = 176;
        cells[i + 1] = 0x1B;
    }
    return cells;
}

// Whole rows below the clock's big digits (rows 8 to 22), the prompt's row
// left alone for two lines: nothing else is touched.
TEST(LayNoteOver, LaysTheLinesCentredOnTheBottomRowsAndTouchesNothingElse) {
    Screen cells = Filled();
    hosts::LayNoteOver(cells, {"one line", "and a longer one"});
    EXPECT_EQ(TextAt(cells, 1, 23, 80), std::string(36, ' ') + "one line" + std::string(36, ' '));
    EXPECT_EQ(TextAt(cells, 33, 24, 16), "and a longer one");
    EXPECT_EQ(AttrAt(cells, 1, 23), 0x4F);
    EXPECT_EQ(AttrAt(cells, 80, 24), 0x4F);
    const Screen before = Filled();
    for (int row = 1; row <= 25; ++row) {
        if (row == 23 || row == 24) continue;
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(CharAt(cells, column, row), CharAt(before, column, row)) << column << "," << row;
            ASSERT_EQ(AttrAt(cells, column, row), AttrAt(before, column, row)) << column << "," << row;
        }
    }
}

TEST(LayNoteOver, NeverRisesAboveRow23CutsWideLinesAndLaysNothingWithoutLines) {
    Screen cells = Filled();
    hosts::LayNoteOver(cells, {std::string(100, 'x'), "b", "c", "d"});
    EXPECT_EQ(TextAt(cells, 1, 23, 80), std::string(80, 'x'));
    EXPECT_EQ(CharAt(cells, 40, 24), 'b');
    EXPECT_EQ(CharAt(cells, 40, 25), 'c');
    EXPECT_EQ(AttrAt(cells, 1, 22), 0x1B);

    Screen untouched = Filled();
    hosts::LayNoteOver(untouched, {});
    EXPECT_EQ(untouched, Filled());
}

TEST(ScreenNote, StandsForItsTimeFromWhenItShowsThenNeverAgain) {
    hosts::ScreenNote note;
    EXPECT_FALSE(note.Standing(0s));
    EXPECT_EQ(note.Until(), std::chrono::nanoseconds::max());
    note.Show({"a note"}, 2s);
    EXPECT_TRUE(note.Standing(2s));
    EXPECT_TRUE(note.Standing(2s + hosts::kScreenNoteTime - 1ns));
    EXPECT_EQ(note.Until(), 2s + hosts::kScreenNoteTime);
    EXPECT_FALSE(note.Standing(2s + hosts::kScreenNoteTime));
    EXPECT_FALSE(note.Standing(1s));
    note.Show({"again"}, 20s);
    note.Hide();
    EXPECT_FALSE(note.Standing(21s));
}

}  // namespace
