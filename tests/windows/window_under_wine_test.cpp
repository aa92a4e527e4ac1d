// The Windows program's window as a person meets it, under Wine on a private
// Xvfb: Wine draws it on X, so the same screenshots and XTest key presses as
// the Linux window's tests check it cell by cell against the emulated PC's
// video memory, as the (Linux) headless bench gives it for the same keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/x11/screen_check.h"
#include "support/x11/window_test.h"
#include "support/x11/x_session.h"
#include "speaker_pulses.h"
#include "wave_analysis.h"

namespace {

using namespace std::chrono_literals;
using support::BenchCells;
using support::Cells;
using support::Child;
namespace keycode = support::keycode;

// Wine starts a program in a few seconds, longer on a loaded machine.
constexpr auto kWineStart = 60s;
// The board follows the 5 s title panel; with every core busy Wine may take
// many seconds more to draw it.
constexpr auto kBoardShown = 45s;

class WindowUnderWine : public support::WindowTest {
protected:
    WindowUnderWine() : WindowTest("window_under_wine_test", 5s) {}

    void Start(std::map<std::string, std::string> env = {}) {
        StartProgram({WINE_RUN, SCOREBOARD_WINDOWS_PROGRAM, "--frontend=window"}, std::move(env), kWineStart);
    }
};

const Cells& Board() {
    static const Cells board = BenchCells("wait 6000\n");
    return board;
}

TEST_F(WindowUnderWine, ShowsTheTitlePanelThenTheBoardCellByCellAndClosesAsCtrlBreak) {
    Start();
    // The title panel stands 5 s; Wine may take most of that to show the window.
    Cells title = BenchCells("wait 1000\n");
    std::string title_differs = WaitForCells(title, 3s);
    EXPECT_TRUE(title_differs.empty() || WaitForCells(Board(), 1ms).empty()) << title_differs;
    EXPECT_EQ(WaitForCells(Board(), kBoardShown), "");
    x_->Close(window_);
    EXPECT_EQ(program_->Wait(10s), 130);
}

TEST_F(WindowUnderWine, LeftAndRightShiftScoreApart) {
    Start();
    ASSERT_EQ(WaitForCells(Board(), kBoardShown), "");
    namespace tap = support::tap;
    const std::string script =
        "wait 6000\n" + support::TapKeys(*x_, {tap::kLeftShift, tap::kLeftShift, tap::kRightShift});
    EXPECT_EQ(WaitForCells(BenchCells(script), 3s), "");
}

TEST_F(WindowUnderWine, F11TogglesFullScreen) {
    Start();
    ASSERT_EQ(WaitForCells(Board(), kBoardShown), "");
    x_->Tap(keycode::kF11, 30ms);
    EXPECT_EQ(WaitForCells(Board(), 5s, true), "");
    auto full = x_->GeometryOf(window_);
    EXPECT_EQ(full.width, kScreenWidth);
    EXPECT_EQ(full.height, kScreenHeight);
    x_->Tap(keycode::kF11, 30ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(WaitForCells(Board(), 5s), "");
    auto windowed = x_->GeometryOf(window_);
    EXPECT_EQ(windowed.width, 640);
    EXPECT_EQ(windowed.height, 400);
}

// Started alone, as Explorer or a shortcut starts it, Windows gives the
// console program a console window of its own (named by the program's
// path, as cmd's is), which it lets go of before its own window opens.
TEST_F(WindowUnderWine, StartedAloneItLetsGoOfTheConsoleWindowItWasGiven) {
    ASSERT_TRUE(x_->Ok()) << "Xvfb did not start";
    std::string path = std::string("Z:") + SCOREBOARD_WINDOWS_PROGRAM;
    std::replace(path.begin(), path.end(), '/', '\\');
    program_ = std::make_unique<Child>(std::vector<std::string>{WINE_RUN, "start", "/wait", path},
                                       std::map<std::string, std::string>{{"DISPLAY", x_->DisplayName()},
                                                                          {"SDL_AUDIODRIVER", "dummy"}},
                                       log_path_);
    auto window = x_->FindWindow("Scoreboard", kWineStart);
    ASSERT_TRUE(window) << "no window appeared";
    window_ = *window;
    x_->WaitGone(path, 3s);
    EXPECT_FALSE(x_->FindWindow(path, 500ms)) << "its console window stayed";
    EXPECT_EQ(WaitForCells(Board(), kBoardShown), "");
    x_->Close(window_);
    EXPECT_EQ(program_->Wait(10s), 130);
}

// SDL's disk driver writes what Windows' sound device would be given, paced
// as a device would take it. (SDL_DISKAUDIODELAY is left alone: SDL 2.26 on
// Windows reads every variable into one buffer, and the delay read after the
// file's name would replace it.)
TEST_F(WindowUnderWine, BuzzerPulsesAreExactlyNinetySixSamples) {
    const std::string sound_path = "/tmp/window_under_wine_test_" + std::to_string(getpid()) + ".raw";
    Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "Z:" + sound_path}});
    ASSERT_EQ(WaitForCells(Board(), kBoardShown), "");
    SoundTheBuzzerAndClose(10s);
    const std::vector<int16_t> signal = sound_test::ReadSamples(sound_path);
    std::remove(sound_path.c_str());

    auto analysis = sound_test::FindPulses(signal, 48000, {1000, 1500, 2000, 2500});
    ASSERT_GT(analysis.pulses.size(), 400u);
    auto exactness = sound_test::MeasureSweeps(analysis, 4, 96);
    EXPECT_EQ(exactness.out_of_order, 0u) << "of " << exactness.pulses;
    EXPECT_EQ(exactness.median_samples, 96.0);
    EXPECT_GE(exactness.ExactShare(), 0.99) << exactness.exact << " of " << exactness.pulses;
}

}  // namespace
