#include "scoreboard/title_panel.h"

#include <cstdint>

#include "console/console.h"
#include "scoreboard/scoreboard_state.h"
#include "toolkit/adapter.h"
#include "toolkit/key_poll.h"
#include "toolkit/screen_image.h"
#include "toolkit/text_placement.h"
#include "toolkit/windows.h"

namespace scoreboard {

namespace {

constexpr uint8_t kBackdropAttribute = 0x1B;  // light cyan on blue
constexpr uint8_t kBackdropChar = 176;        // light shade
constexpr int kPanelForeground = 11;          // light cyan
constexpr int kPanelBackground = 1;           // blue
constexpr int kSingleLine = 1;
// The clock's hundredths change at each timer tick, 18.2 times a second, so
// 100 changes are about 5.5 seconds.
constexpr int kWaitChanges = 100;

}  // namespace

int HalfWidth(std::string_view title) {
    const auto length = static_cast<int>(title.size());
    return length < 35 ? 20 : length / 2 + 3;
}

void ShowTitlePanel(bool Wait, std::string_view Title) {
    toolkit::FillBackdrop(kBackdropAttribute, kBackdropChar);
    if (toolkit::ColorMode) {
        console::SetForeground(kPanelForeground);
        console::SetBackground(kPanelBackground);
    } else {
        toolkit::SetColorRole(toolkit::ColorRole::InputField);
    }
    toolkit::CursorOff();

    const int half_width = HalfWidth(Title);
    toolkit::DrawShadowedWindow(40 - half_width, 7, 40 + half_width, 18);
    if (!toolkit::ColorMode) {
        toolkit::DrawFrame(41 - half_width, 39 + half_width, 7, 18, kSingleLine);
    }
    toolkit::WriteCentered(8, Title);
    toolkit::WriteCentered(10, " Version 1.0");

    if (Wait) {
        // Counts changes of the hundredths, not time; the first reading
        // already counts unless its hundredths are 0.
        int change_count = 0;
        uint16_t last_hundredths = 0;
        while (!console::KeyWaiting() && change_count < kWaitChanges) {
            uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
            console::GetClock(hour, minute, second, hundredths);
            if (hundredths != last_hundredths) {
                ++change_count;
                last_hundredths = hundredths;
            }
        }
        // The key only ends the wait. It is taken whole: of a function or
        // cursor key its scan code too, so that nothing stays kept back to
        // cut the buzzer short or to act in a later dialog.
        if (console::KeyWaiting()) {
            State.Key.Ch = console::ReadKeyChar();
            if (State.Key.Ch == 0) console::ReadKeyChar();
        }
    }

    toolkit::CursorOn();
    console::MoveCursor(1, 25);
}

}  // namespace scoreboard
