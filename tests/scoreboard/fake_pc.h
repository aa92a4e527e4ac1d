#pragma once

#include "scoreboard/program.h"
#include "scoreboard/scoreboard_state.h"
#include "support/pc/virtual_host.h"

namespace scoreboard_test {

// A fresh PC on a VGA colour screen with the display configured as the
// program starts it, and the scoreboard's record at its starting values.
struct BoardPc : support::PcFixture {
    BoardPc() {
        scoreboard::StartFresh();
        scoreboard::ConfigureDisplay();
    }
};

}  // namespace scoreboard_test
