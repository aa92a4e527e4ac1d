#include "scoreboard/board.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fake_pc.h"
#include "scoreboard/scoring.h"

namespace {

using scoreboard::State;

// Whether the score cell at glyph column k, glyph row r of the digit drawn at
// position x is lit.
bool ScoreCellLit(scoreboard_test::BoardPc& pc, int x, int k, int r) {
    return pc.Char(x + 2 * k, r) == 219 && (pc.Attr(x + 2 * k, r) & 0x0F) != 0;
}

bool ShowsDigit(scoreboard_test::BoardPc& pc, int x, int digit) {
    const scoreboard::Glyph& glyph = scoreboard::BigDigitFont[digit + 1];
    for (int r = 1; r <= 5; ++r) {
        for (int k = 1; k <= 3; ++k) {
            if (ScoreCellLit(pc, x, k, r) != (glyph[(r - 1) * 3 + (k - 1)] != 0)) return false;
        }
    }
    return true;
}

// A score held up for ever stops at the top of its 16-bit range instead of
// wrapping round below 0.
TEST(ChangeScore, StopsAtTheTopOfTheSixteenBitRange) {
    scoreboard_test::BoardPc pc;
    int16_t score = 32766;
    scoreboard::ChangeScore(scoreboard::kHomeUnits, score, true);
    EXPECT_EQ(score, 32767);
    scoreboard::ChangeScore(scoreboard::kHomeUnits, score, true);
    EXPECT_EQ(score, 32767);
    EXPECT_TRUE(ShowsDigit(pc, 22, 6));
    EXPECT_TRUE(ShowsDigit(pc, 30, 7));
    // The hundreds digit would be 327: those cells are left as they were.
    EXPECT_EQ(pc.Char(16, 1), ' ');
    scoreboard::ChangeScore(scoreboard::kHomeUnits, score, false);
    EXPECT_EQ(score, 32766);
    EXPECT_TRUE(ShowsDigit(pc, 30, 6));
}

TEST(ChangeScore, ScoringKeysHeldAtTheTopKeepTheScore) {
    scoreboard_test::BoardPc pc;
    State.VisitorScore = 32767;
    State.Key.ShiftFlags = 0x01;  // right Shift
    scoreboard::ApplyScoringKeys();
    EXPECT_EQ(State.VisitorScore, 32767);
}

}  // namespace
