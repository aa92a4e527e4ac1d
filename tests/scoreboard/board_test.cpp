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

// A score stops at 999, the most its three digits show: a point more does
// nothing, a point less gives 998, and the board always shows the score.
TEST(ChangeScore, StopsAtNineHundredNinetyNine) {
    scoreboard_test::BoardPc pc;
    int16_t score = 998;
    scoreboard::ChangeScore(scoreboard::kHomeUnits, score, true);
    EXPECT_EQ(score, 999);
    scoreboard::ChangeScore(scoreboard::kHomeUnits, score, true);
    EXPECT_EQ(score, 999);
    for (int x : {14, 22, 30}) EXPECT_TRUE(ShowsDigit(pc, x, 9)) << "position " << x;
    scoreboard::ChangeScore(scoreboard::kHomeUnits, score, false);
    EXPECT_EQ(score, 998);
    EXPECT_TRUE(ShowsDigit(pc, 14, 9));
    EXPECT_TRUE(ShowsDigit(pc, 22, 9));
    EXPECT_TRUE(ShowsDigit(pc, 30, 8));
}

TEST(ChangeScore, ScoringKeysHeldAtTheTopKeepTheScore) {
    scoreboard_test::BoardPc pc;
    State.VisitorScore = 999;
    State.Key.ShiftFlags = 0x01;  // right Shift
    scoreboard::ApplyScoringKeys();
    EXPECT_EQ(State.VisitorScore, 999);
    for (int x : {54, 62, 70}) EXPECT_TRUE(ShowsDigit(pc, x, 9)) << "position " << x;
}

}  // namespace
