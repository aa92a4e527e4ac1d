#include "scoreboard/clock_editor.h"

#include <cstdint>

#include "console/console.h"
#include "console/key_codes.h"
#include "scoreboard/board.h"
#include "scoreboard/scoreboard_state.h"
#include "toolkit/adapter.h"
#include "toolkit/screen_image.h"
#include "toolkit/text_placement.h"
#include "toolkit/windows.h"

namespace scoreboard {

namespace {

constexpr int kTensOfSeconds = 3;
constexpr int kTensOfMinutes = 1;
constexpr int kSeconds = 4;

// The tens of seconds go no higher than 5; every other clock digit to 9.
int16_t LargestValue(int selection) {
    return selection == kTensOfSeconds ? 5 : 9;
}

// Gives the selection back its board colour and selects the digit `step`
// places along (-1 left, +1 right).
void MoveSelection(int& selection, int step) {
    DrawClockDigit(kClockPosition[selection], toolkit::ColorRole::Board, State.ClockDigit[selection]);
    selection += step;
    DrawClockDigit(kClockPosition[selection], toolkit::ColorRole::Prompt, State.ClockDigit[selection]);
}

}  // namespace

void EditClock() {
    toolkit::SetColorRole(toolkit::ColorRole::Prompt);
    toolkit::WriteAt(1, 25, "F1-Help Set Clock");

    // The position drawn is always kClockPosition[selection]. Only the
    // selected digit is redrawn, so a blank tens-of-minutes 0 stays blank
    // until it is selected.
    int selection = kSeconds;
    DrawClockDigit(kClockPosition[selection], toolkit::ColorRole::Prompt, State.ClockDigit[selection]);

    bool done = false;
    while (!done) {
        // A plain key counts upper-cased; the 0 of an extended key is
        // followed at once by its scan code, which takes its place. So does
        // any other key already waiting, as it stands.
        uint8_t code = console::UpperCaseChar(console::ReadKeyChar());
        State.Key.Ch = code;
        if (console::KeyWaiting()) {
            code = console::ReadKeyChar();
            State.Key.Ch = code;
        }

        int16_t& digit = State.ClockDigit[selection];
        switch (code) {
            case console::key_code::kF1Scan:
                ShowClockEditHelp();
                break;
            case console::key_code::kLeftScan:
                if (selection != kTensOfMinutes) {
                    MoveSelection(selection, -1);
                }
                break;
            case console::key_code::kRightScan:
                if (selection != kSeconds) {
                    MoveSelection(selection, +1);
                }
                break;
            case console::key_code::kUpScan:
                digit = digit == LargestValue(selection) ? int16_t{0} : static_cast<int16_t>(digit + 1);
                DrawClockDigit(kClockPosition[selection], toolkit::ColorRole::Prompt, digit);
                break;
            case console::key_code::kDownScan:
                digit = digit == 0 ? LargestValue(selection) : static_cast<int16_t>(digit - 1);
                DrawClockDigit(kClockPosition[selection], toolkit::ColorRole::Prompt, digit);
                break;
            case console::key_code::kEsc:
                done = true;
                DrawClockDigit(kClockPosition[selection], toolkit::ColorRole::Board, digit);
                // The board shows a tens-of-minutes 0 as a blank.
                if (State.ClockDigit[kTensOfMinutes] == 0) {
                    DrawClockGlyph(kClockPosition[kTensOfMinutes], toolkit::ColorRole::Board, BigDigitFont[0]);
                }
                // Leaves "F1-Help" of the editor's prompt, as the board reads.
                toolkit::SetColorRole(toolkit::ColorRole::Prompt);
                toolkit::WriteAt(8, 25, toolkit::RepeatChar(' ', 10));
                break;
            default:
                break;
        }
    }
}

void ShowClockEditHelp() {
    toolkit::SaveScreen(toolkit::EditorImage);
    toolkit::SetColorRole(toolkit::ColorRole::HelpSheet);
    toolkit::OpenDialog(1, 6, 1, 50, true, 0, 0);
    toolkit::WriteCentered(8, "SET TIME CLOCK HELP SHEET");
    toolkit::WriteAt(18, 10, "F1         : This Screen");
    toolkit::WriteAt(18, 11, "Esc        : Exit Time Set");
    toolkit::WriteAt(18, 12, "Up Arrow   : Increment Digit");
    toolkit::WriteAt(18, 13, "Down Arrow : Decrement Digit");
    toolkit::WriteAt(18, 14, "Right Arrow: Move one digit to the right");
    toolkit::WriteAt(18, 15, "Left Arrow : Move one digit to the left");
    toolkit::WriteCentered(17, "Esc - EXIT");

    // EditClock comes here with F1's code in Key.Ch, so at least one key is
    // read; both codes of an extended key are read and dropped.
    while (State.Key.Ch != console::key_code::kEsc) {
        State.Key.Ch = console::ReadKeyChar();
    }

    toolkit::RestoreScreen(toolkit::EditorImage);
}

}  // namespace scoreboard
