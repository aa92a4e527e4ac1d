#pragma once

#include "scoreboard/scoreboard_state.h"
#include "tests/support/fake_host.h"
#include "toolkit/adapter.h"

namespace scoreboard_test {

// A fresh PC on a VGA colour screen with the program's colour roles, and the
// scoreboard's record at its starting values.
struct BoardPc : testing_support::PcFixture {
    BoardPc() {
        toolkit::ResetDisplaySettings();
        scoreboard::ResetScoreboardState();
        toolkit::ColorRoleTable = toolkit::StandardColorRoles();
        toolkit::InitVideo();
    }
    // A cell by its 1-based column and row.
    uint8_t Char(int column, int row) const { return pc.Screen().Char(column - 1, row - 1); }
    uint8_t Attr(int column, int row) const { return pc.Screen().Attr(column - 1, row - 1); }
};

}  // namespace scoreboard_test
