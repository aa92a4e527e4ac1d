#include "scoreboard/sensitivity.h"

#include <cstdint>

#include "console/console.h"
#include "console/key_codes.h"
#include "scoreboard/scoreboard_state.h"
#include "toolkit/adapter.h"
#include "toolkit/screen_image.h"
#include "toolkit/text_placement.h"
#include "toolkit/windows.h"

namespace scoreboard {

namespace {

constexpr uint8_t kBarBlock = 178;  // dark shade
constexpr uint8_t kLeastSensitivity = 1;
constexpr uint8_t kMostSensitivity = 10;

}  // namespace

void AdjustSensitivity() {
    toolkit::SaveScreen(toolkit::BoardImage);
    toolkit::SetColorRole(toolkit::ColorRole::Dialog);
    toolkit::OpenDialog(1, 3, 1, 40, true, 0, 0);
    toolkit::WriteCentered(10, "SCORING KEY SENSITIVITY");
    toolkit::WriteCentered(16, "Use right/left keys  Return-Exit");
    toolkit::WriteAt(30, 13, "more");
    toolkit::WriteAt(46, 13, "less");

    // The bar grows from column 35; the cursor always stands on the cell
    // after its last block, where the next block goes.
    console::MoveCursor(35, 13);
    for (int block = 0; block < State.Sensitivity; ++block) {
        console::WriteChar(kBarBlock);
    }

    // The main loop enters with F5's scan code in Key.Ch, never Enter, so at
    // least one key is read.
    while (State.Key.Ch != console::key_code::kEnter) {
        State.Key.Ch = console::ReadKeyChar();
        if (State.Key.Ch == console::key_code::kRightScan && State.Sensitivity != kMostSensitivity) {
            ++State.Sensitivity;
            console::WriteChar(kBarBlock);
        }
        if (State.Key.Ch == console::key_code::kLeftScan && State.Sensitivity != kLeastSensitivity) {
            --State.Sensitivity;
            toolkit::WriteAt(console::CursorColumn() - 1, console::CursorRow(), " ");
            toolkit::CursorLeft(1);
        }
    }

    toolkit::RestoreScreen(toolkit::BoardImage);
}

}  // namespace scoreboard
