#pragma once

#include <array>
#include <cstdint>

// Display adapter detection, the text mode and the colour roles.
namespace toolkit {

// The display adapter and monitor that the BIOS reports.
enum class AdapterKind : uint8_t {
    None = 0,       // no display reported
    Mda = 1,
    Cga = 2,        // also the fall-back for answers not listed
    EgaMono = 3,
    EgaColor = 4,
    VgaMono = 5,
    VgaColor = 6,
    McgaMono = 7,
    McgaColor = 8,
};

// The uses of colour; each screen asks for its role, never for colours.
enum class ColorRole : int {
    InputField = 0,    // input fields and the names typed into them; the title panel in monochrome
    RedOnWhite = 1,    // no screen uses it
    Board = 2,         // the board, the clock's digits, the names on the board, digits not being edited
    VisitorScore = 3,
    HomeScore = 4,
    Dialog = 5,        // the names and sensitivity dialogs
    GreyOnRed = 6,     // no screen uses it
    Prompt = 7,        // the prompt line, the board's dividing bars, the clock digit being edited
    Notice = 8,
    HelpSheet = 9,
    PeriodMarker = 10,
};

struct ColorPair {
    uint8_t Foreground = 0;
    uint8_t Background = 0;
};

inline constexpr int kColorRoles = 11;

// Set once at start-up and read everywhere after.
extern std::array<ColorPair, kColorRoles> ColorRoleTable;
extern bool ColorMode;
extern uint16_t VideoSegment;

AdapterKind DetectAdapter();
void InitVideo();
void SetColorRole(ColorRole role);
void MonoAttribute(ColorRole role);
void PickColor(int color_foreground, int mono_foreground);

// The roles' values as the program fills the table at start-up.
std::array<ColorPair, kColorRoles> StandardColorRoles();

// Puts ColorRoleTable, ColorMode and VideoSegment back to their values before
// start-up, so that each test starts afresh.
void ResetDisplaySettings();

}  // namespace toolkit
