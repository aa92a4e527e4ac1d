#include "scoreboard/program.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_codes.h"
#include "scoreboard/board.h"
#include "scoreboard/buzzer.h"
#include "scoreboard/clock_editor.h"
#include "scoreboard/game_clock.h"
#include "scoreboard/help_and_names.h"
#include "scoreboard/scoreboard_state.h"
#include "scoreboard/scoring.h"
#include "scoreboard/sensitivity.h"
#include "scoreboard/title_panel.h"
#include "toolkit/adapter.h"
#include "toolkit/key_poll.h"
#include "toolkit/screen_image.h"
#include "toolkit/windows.h"

namespace scoreboard {

namespace {

// Flips one of the operator's switches and shows its new setting over the
// board for half a second, then puts the board back byte for byte; keys
// typed meanwhile wait for the passes that follow.
void ToggleWithNotice(bool& setting, std::string_view notice_when_on, std::string_view notice_when_off) {
    toolkit::SaveScreen(toolkit::BoardImage);
    if (setting) {
        setting = false;
        toolkit::ShowNotice(notice_when_off);
    } else {
        setting = true;
        toolkit::ShowNotice(notice_when_on);
    }
    console::WaitMs(500);
    toolkit::RestoreScreen(toolkit::BoardImage);
}

void ToggleCountDirection() { ToggleWithNotice(State.CountUp, "Clock will count UP", "Clock will count DOWN"); }

void ToggleBuzzer() { ToggleWithNotice(State.BuzzerOn, "Buzzer Sound On", "Buzzer Sound Off"); }

void ActOnExtendedKey(uint8_t scan_code) {
    switch (scan_code) {
        case console::key_code::kF1Scan: ShowHelpSheet(); break;
        case console::key_code::kF2Scan: EditClock(); break;
        case console::key_code::kF3Scan: CustomizeNames(); break;
        case console::key_code::kF4Scan: ToggleCountDirection(); break;
        case console::key_code::kF5Scan: AdjustSensitivity(); break;
        default: break;  // Alt keys, F6 to F12, the cursor keys: nothing
    }
}

void ActOnCharacterKey(uint8_t command) {
    switch (command) {
        case 'B': SoundBuzzer(); break;
        case 'P': NextPeriod(); break;
        case 'S': ToggleBuzzer(); break;
        case console::key_code::kCtrlR: DrawBoard(); break;
        case console::key_code::kCtrlQ: State.QuitRequested = true; break;
        case console::key_code::kCtrlC: ResetClock(); break;
        case console::key_code::kBackspace:  // and Ctrl-H
            State.HomeScore = -1;
            ChangeScore(kHomeUnits, State.HomeScore, true);
            break;
        case console::key_code::kCtrlV:
            State.VisitorScore = -1;
            ChangeScore(kVisitorUnits, State.VisitorScore, true);
            break;
        case '+':
        case console::key_code::kEnter: RunClock(); break;
        default: break;  // no sound, no message
    }
}

}  // namespace

int RunProgram() {
    // The console services stand ready once the PC is installed beneath us.
    State.SavedAttribute = console::TextAttribute();
    ConfigureDisplay();
    ShowTitlePanel(true, kProgramTitle);
    RunScoreboard();
    // The panel takes the board's place and stays on the screen after the end.
    ShowTitlePanel(false, kProgramTitle);
    console::TextAttribute() = State.SavedAttribute;
    return 0;
}

void StartFresh() {
    toolkit::ResetDisplaySettings();
    ResetScoreboardState();
}

void ConfigureDisplay() {
    toolkit::ColorRoleTable = toolkit::StandardColorRoles();
    toolkit::InitVideo();
    // Only the rendering changes: the text mode and video segment stay as
    // InitVideo chose them.
    const std::string first = console::ProgramArgument(1);
    if (first == "M" || first == "m") toolkit::ColorMode = false;
}

// The loop never blocks: each pass polls, reads the time when no key is
// waiting so the scoring hold-off keeps counting, acts on a key if there is
// one and ends with the scoring test on the latest shift state.
void RunScoreboard() {
    State.CountUp = false;
    State.BuzzerOn = true;
    State.ClockRunning = false;
    State.QuitRequested = false;
    State.HomeName = "HOME";
    State.VisitorName = "VISITORS";
    State.HomeScore = 0;
    State.VisitorScore = 0;
    State.Tenths = 0;
    State.Period = 0;
    State.ScoreHoldOff = 0;

    toolkit::CursorOff();
    DrawBoard();

    while (!State.QuitRequested) {
        if (!toolkit::PollKey(State.Key)) {
            ReadClock();
        } else {
            // The key that stopped the buzzer acts as a command, silently.
            State.BuzzerHushed = State.BuzzerStopKeyWaiting;
            State.BuzzerStopKeyWaiting = false;
            if (State.Key.Extended) {
                // The dialogs entered from here rely on Key.Ch holding the
                // scan code (59 to 63), never Enter or Esc, so that they read
                // a key.
                State.Key.Ch = State.Key.ScanCode;
                ActOnExtendedKey(State.Key.ScanCode);
            } else {
                ActOnCharacterKey(console::UpperCaseChar(State.Key.Ch));
            }
            State.BuzzerHushed = false;
        }
        ApplyScoringKeys();
    }

    toolkit::CursorOn();
}

}  // namespace scoreboard
