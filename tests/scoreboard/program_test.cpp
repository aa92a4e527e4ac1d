#include "scoreboard/program.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/key_codes.h"
#include "fake_pc.h"

namespace {

// The attribute found at start-up is put back as the program ends, whatever
// the title panel and the board left behind; the bench cannot see it.
TEST(RunProgram, PutsBackTheAttributeItFoundAndEndsWithZero) {
    scoreboard_test::BoardPc board;
    console::TextAttribute() = 0x1E;
    board.host.Type(*console::CharacterKey(' '));                                  // ends the title panel's wait
    board.host.Type(*console::LetterKey('Q', console::KeyModifier::Ctrl));        // quits the board
    EXPECT_EQ(scoreboard::RunProgram(), 0);
    EXPECT_EQ(console::TextAttribute(), 0x1E);
    EXPECT_TRUE(board.pc.Screen().cursor_visible);
}

}  // namespace
