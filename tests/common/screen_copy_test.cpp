#include "hosts/common/screen_copy.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Cells = std::array<uint8_t, console::TextScreen::kBytes>;

// The PC's screen while a dialog stands over the board: a copy keeps
// everything it shows and points into none of it, so it can be read after
// the PC has changed it or is gone.
TEST(ScreenCopy, KeepsAllTheScreenShowsAndPointsIntoNothingOfThePcs) {
    Cells board_cells{}, pc_cells{};
    board_cells[0] = 'B';
    pc_cells[0] = 'D';
    pc_cells[1] = 0x4F;
    console::TextScreen board;
    board.cells = board_cells.data();
    console::TextScreen pc;
    pc.cells = pc_cells.data();
    pc.cursor_column = 79;
    pc.cursor_row = 24;
    pc.cursor_start = 0;
    pc.cursor_end = 13;
    pc.cursor_visible = false;
    pc.display = console::DisplayKind::Monochrome;
    pc.generation = 42;
    pc.board_beneath = &board;

    hosts::ScreenCopy copy;
    copy.CopyFrom(pc);
    pc_cells.fill(0);
    board_cells.fill(0);

    hosts::ScreenCopy again = copy;  // as a host hands copies about
    for (hosts::ScreenCopy* held : {&copy, &again}) {
        const console::TextScreen view = held->View();
        EXPECT_EQ(view.cells, held->cells.data());
        EXPECT_EQ(view.Char(0, 0), 'D');
        EXPECT_EQ(view.Attr(0, 0), 0x4F);
        EXPECT_EQ(view.cursor_column, 79);
        EXPECT_EQ(view.cursor_row, 24);
        EXPECT_EQ(view.cursor_start, 0);
        EXPECT_EQ(view.cursor_end, 13);
        EXPECT_FALSE(view.cursor_visible);
        EXPECT_EQ(view.display, console::DisplayKind::Monochrome);
        EXPECT_EQ(view.generation, 42u);
        EXPECT_EQ(view.board_beneath, nullptr);
        EXPECT_EQ(held->shown.cells, nullptr);
    }
}

}  // namespace
