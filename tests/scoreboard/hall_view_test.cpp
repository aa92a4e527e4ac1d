// What a host is handed for the hall while the operator works: the PC's
// screen as it is now, and beside it the board that the program saved away
// before it laid a dialog, a help sheet or a notice over it.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fake_pc.h"
#include "hosts/headless/bench_script.h"
#include "scoreboard/program.h"

namespace {

using Cells = std::array<uint8_t, console::TextScreen::kBytes>;

struct Frame {
    Cells pc{};
    Cells hall{};
    bool hall_cursor_shown = false;

    std::string PcRow(int row) const { return Row(pc, row); }
    std::string HallRow(int row) const { return Row(hall, row); }
    static std::string Row(const Cells& cells, int row) {
        std::string text;
        for (int column = 0; column < console::TextScreen::kColumns; ++column) {
            text.push_back(static_cast<char>(cells[static_cast<size_t>((row - 1) * 80 + column) * 2]));
        }
        return text;
    }
};

// Keeps both pictures of every screen it is handed.
class RecordingHost : public support::VirtualHost {
public:
    void Present(const console::TextScreen& screen) override {
        VirtualHost::Present(screen);
        const console::TextScreen& hall = screen.ForHall();
        std::copy(screen.cells, screen.cells + console::TextScreen::kBytes, shown.pc.begin());
        std::copy(hall.cells, hall.cells + console::TextScreen::kBytes, shown.hall.begin());
        shown.hall_cursor_shown = hall.cursor_visible;
    }
    Frame shown;
};

struct HallPc {
    HallPc() : pc(host, {}), scope(pc) {
        scoreboard::StartFresh();
        scoreboard::ConfigureDisplay();
    }
    RecordingHost host;
    console::Machine pc;
    console::MachineScope scope;
};

// Runs the program, typing one key each time it waits ("" types nothing), and
// gives what was shown at each of those waits, before the key.
std::vector<Frame> FramesOf(const std::vector<std::string_view>& keys) {
    HallPc board;
    std::vector<Frame> frames;
    size_t next = 0;
    board.host.on_wait = [&] {
        frames.push_back(board.host.shown);
        const std::string_view key = next < keys.size() ? keys[next] : "Ctrl-Q";
        ++next;
        if (!key.empty()) board.host.queued.push_back(*hosts::KeyByName(key));
    };
    EXPECT_EQ(scoreboard::RunProgram(), 0);
    return frames;
}

bool Contains(const std::string& row, std::string_view text) { return row.find(text) != std::string::npos; }

TEST(HallView, KeepsTheBoardUnderEveryOperatorScreenAndFollowsThePcOnTheBoard) {
    const std::vector<Frame> frames = FramesOf({
        "Space",                            // the title panel
        "F1", "x", "Esc",                   // the help sheet, a key that does not close it
        "F3", "a", "b", "Enter", "Enter",   // a home name typed
        "F5", "Right", "Enter",             // sensitivity
        "S", "",                            // the buzzer's notice, then its 500 ms
        "F4", "",                           // the count's notice
        "F2", "Up", "F1", "Esc", "Esc",     // the clock editor and its help sheet
    });
    ASSERT_GE(frames.size(), 22u);
    const Frame& board = frames[1];
    ASSERT_TRUE(Contains(board.PcRow(25), "F1-Help"));

    struct Step {
        size_t frame;
        const char* what;
        int pc_row;
        const char* pc_text;  // on the PC's screen in that row
        const Frame* hall;    // the board the hall keeps; nullptr: the PC's own screen
    };
    const Frame& named = frames[9];
    const Frame& editing = frames[18];
    const Step steps[] = {
        {2, "help sheet", 2, "SCOREBOARD HELP SHEET", &board},
        {3, "help sheet after x", 2, "SCOREBOARD HELP SHEET", &board},
        {4, "board after Esc", 25, "F1-Help", nullptr},
        {5, "names dialog", 8, "CUSTOMIZE NAMES", &board},
        {7, "name typed", 11, "HOME TEAM AB", &board},
        {9, "board with the name", 5, "AB", nullptr},
        {10, "sensitivity dialog", 10, "SCORING KEY SENSITIVITY", &named},
        {11, "sensitivity raised", 10, "SCORING KEY SENSITIVITY", &named},
        {13, "buzzer notice", 13, "Buzzer Sound Off", &named},
        {14, "board after the notice", 25, "F1-Help", nullptr},
        {15, "count notice", 13, "Clock will count UP", &named},
        {16, "board after the notice", 25, "F1-Help", nullptr},
        {17, "clock editor", 25, "F1-Help Set Clock", nullptr},
        {18, "digit raised in the editor", 25, "F1-Help Set Clock", nullptr},
        {19, "editor's help sheet", 8, "SET TIME CLOCK HELP SHEET", &editing},
        {20, "editor after its help", 25, "F1-Help Set Clock", nullptr},
        {21, "board after the editor", 25, "F1-Help", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Frame& frame = frames[step.frame];
        EXPECT_TRUE(Contains(frame.PcRow(step.pc_row), step.pc_text)) << frame.PcRow(step.pc_row);
        const Cells& hall = step.hall ? step.hall->pc : frame.pc;
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(frame.HallRow(row), Frame::Row(hall, row)) << "row " << row;
        }
        EXPECT_EQ(frame.hall, hall) << "attributes differ";
        EXPECT_FALSE(frame.hall_cursor_shown);
    }
    // The name typed, under the dialog, and on the board once it closed.
    EXPECT_TRUE(Contains(frames[7].PcRow(11), "AB"));
    EXPECT_EQ(named.PcRow(5).substr(1, 2), "AB");
    // The clock editor's changed digit was on the board the hall kept.
    EXPECT_NE(editing.pc, frames[17].pc);
}

}  // namespace
