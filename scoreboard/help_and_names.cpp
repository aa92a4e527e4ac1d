#include "scoreboard/help_and_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_codes.h"
#include "scoreboard/scoreboard_state.h"
#include "toolkit/adapter.h"
#include "toolkit/line_input.h"
#include "toolkit/screen_image.h"
#include "toolkit/text_placement.h"
#include "toolkit/windows.h"

namespace scoreboard {

namespace {

// Each help line is a label blank-filled to 11 places, ": ", and a
// description blank-filled so that the line has 46 characters.
constexpr std::size_t kLabelWidth = 11;
constexpr std::size_t kHelpLineWidth = 46;
constexpr std::size_t kDescriptionWidth = kHelpLineWidth - kLabelWidth - 2;

struct HelpEntry {
    std::string_view Label;
    std::string_view Description;
};

// Rows 4 to 21 of the sheet, in order.
constexpr std::array<HelpEntry, 18> kHelpEntries{{
    {"F2", "Set Time Clock"},
    {"F3", "Customize Home/Visitor Names"},
    {"F4", "Toggle Clock Counting Up/Down"},
    {"F5", "Scoring Key Sensitivity"},
    {"P", "Change Period"},
    {"B", "Buzzer - Any key will stop buzzer"},
    {"S", "Toggle Buzzer On/Off"},
    {"+ or Enter", "Start Time Clock"},
    {"-", "Stop Time Clock"},
    {"Lf-Shf", "Increment Home (Green) Score"},
    {"Ctrl-Lf-Shf", "Decrement Home (Green) Score"},
    {"Rt-Shf", "Increment Visitors (Red) Score"},
    {"Ctrl-Rt-Shf", "Decrement Visitors (Red) Score"},
    {"Ctrl-R", "Reset Time Clock and Scores"},
    {"Ctrl-H", "Reset Home (Green) Score"},
    {"Ctrl-V", "Reset Visitor (Red) Score"},
    {"Ctrl-C", "Reset Clock Timer Only"},
    {"Ctrl-Q", "QUIT Scoreboard program"},
}};
constexpr int kFirstHelpRow = 4;

constexpr bool EntriesFit() {
    for (const HelpEntry& entry : kHelpEntries) {
        if (entry.Label.size() > kLabelWidth || entry.Description.size() > kDescriptionWidth) {
            return false;
        }
    }
    return true;
}
static_assert(EntriesFit(), "every help line must fit its 46 places");

std::string HelpLine(const HelpEntry& entry) {
    std::string line(entry.Label);
    line.resize(kLabelWidth, ' ');
    line += ": ";
    line += entry.Description;
    line.resize(kHelpLineWidth, ' ');
    return line;
}

// On the board a name and its blank fill cover 14 columns.
constexpr std::size_t kNameColumns = 14;
constexpr int kNameLength = 13;

// Writes a name with its blank fill over the whole field, so the name row
// always shows exactly the names held: an empty name shows as a blank field.
void WriteNameOnBoard(int column, const std::string& name) {
    toolkit::WriteAt(column, 5, name);
    for (std::size_t cell = name.size(); cell < kNameColumns; ++cell) {
        console::WriteChar(' ');
    }
}

// Reads one name field. Esc leaves the name as it was, whatever was typed;
// so does a field ended untouched (line input's text stays empty only when
// no character was typed). A field typed into takes what was typed, and
// one rubbed out to blanks gives an empty name.
void ReadName(std::string& name) {
    const std::string before = name;
    toolkit::ReadLine(State.Key, name, State.Key.Ch, kNameLength);
    if (State.Key.Ch == console::key_code::kEsc || name.empty()) {
        name = before;
    } else if (name.find_first_not_of(' ') == std::string::npos) {
        name.clear();
    }
}

}  // namespace

void ShowHelpSheet() {
    toolkit::SaveScreen(toolkit::BoardImage);
    toolkit::SetColorRole(toolkit::ColorRole::HelpSheet);
    toolkit::OpenDialog(1, 18, 1, 52, true, 0, 0);
    toolkit::WriteCentered(2, "SCOREBOARD HELP SHEET");
    int row = kFirstHelpRow;
    for (const HelpEntry& entry : kHelpEntries) {
        toolkit::WriteCentered(row, HelpLine(entry));
        ++row;
    }
    toolkit::WriteCentered(23, "Esc - EXIT");

    // The main loop comes here with F1's scan code in Key.Ch, so at least
    // one key is read; every key but Esc, both codes of a function key
    // included, is dropped.
    while (State.Key.Ch != console::key_code::kEsc) {
        State.Key.Ch = console::ReadKeyChar();
    }

    toolkit::RestoreScreen(toolkit::BoardImage);
}

void CustomizeNames() {
    toolkit::SaveScreen(toolkit::BoardImage);
    toolkit::SetColorRole(toolkit::ColorRole::Dialog);
    toolkit::OpenDialog(1, 6, 1, 40, true, 0, 0);
    toolkit::WriteCentered(8, "CUSTOMIZE NAMES");
    toolkit::WriteCentered(17, "Enter Names       Esc-QUIT");
    toolkit::WriteAt(25, 11, "    HOME TEAM ");
    toolkit::WriteBlankField(kNameLength);
    toolkit::WriteAt(25, 13, "VISITING TEAM ");
    toolkit::WriteBlankField(kNameLength);

    // Typed characters take the fields' colours.
    toolkit::SetColorRole(toolkit::ColorRole::InputField);
    console::MoveCursor(39, 11);
    ReadName(State.HomeName);
    // Esc in the home field quits the dialog: the visitors' field is not edited.
    if (State.Key.Ch != console::key_code::kEsc) {
        console::MoveCursor(39, 13);
        ReadName(State.VisitorName);
    }

    toolkit::RestoreScreen(toolkit::BoardImage);
    toolkit::SetColorRole(toolkit::ColorRole::Board);
    WriteNameOnBoard(2, State.HomeName);
    WriteNameOnBoard(42, State.VisitorName);
}

}  // namespace scoreboard
