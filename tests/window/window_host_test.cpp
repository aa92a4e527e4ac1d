// The window host as a person meets it: the real scoreboard in a real X
// window (a private Xvfb), looked at through screenshots and driven by
// XTest key presses. What the window shows is checked cell by cell against
// the emulated PC's video memory, as the headless bench gives it for the
// same keys.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "console/cp437.h"
#include "hosts/common/screen_note.h"
#include "hosts/window/text_renderer.h"
#include "hosts/window/window_icon.h"
#include "support/x11/screen_check.h"
#include "support/x11/window_test.h"
#include "support/x11/x_session.h"
#include "speaker_pulses.h"
#include "wave_analysis.h"

namespace {

using namespace std::chrono_literals;
using support::Child;
using support::Screenshot;
using support::XSession;
namespace keycode = support::keycode;

using support::BenchCells;
using support::Cells;
using support::DifferingCells;
using support::Join;
using support::Picture;
using support::ReadText;
using support::TapKeys;
namespace tap = support::tap;

class WindowHost : public support::WindowTest {
protected:
    WindowHost() : WindowTest("window_host_test", 3s) {}

    // Starts the scoreboard in a window and waits for it to show.
    void Start(std::map<std::string, std::string> env = {}, const std::string& frontend = "--frontend=window",
               const std::string& option = "", const std::string& second_option = "") {
        std::vector<std::string> argv{SCOREBOARD_BINARY};
        if (!frontend.empty()) argv.push_back(frontend);
        if (!option.empty()) argv.push_back(option);
        if (!second_option.empty()) argv.push_back(second_option);
        StartProgram(argv, std::move(env), 5s);
    }

    // Left Shift goes down, the window loses the keyboard, and Shift comes up
    // a second later, unheard: held for that second it would score about
    // seven points. Gives the board with the one point the press scored.
    Cells HoldLeftShiftWhileTheFocusGoes() {
        x_->KeyDown(keycode::kShiftLeft);
        std::this_thread::sleep_for(60ms);
        x_->FocusNothing();
        std::this_thread::sleep_for(1s);
        x_->KeyUp(keycode::kShiftLeft);
        return BenchCells(kShiftHeldWhileTheFocusGoes);
    }

    void WaitForBoard() {
        static const Cells board = BenchCells("wait 6000\n");
        ASSERT_EQ(WaitForCells(board, 10s), "");
    }

    // F4 and Enter on the board: the clock runs, counting up (kCountingUp).
    void StartTheClock() {
        x_->Tap(keycode::kF4, 30ms);
        std::this_thread::sleep_for(1s);
        x_->KeyDown(keycode::kEnter);
        clock_started_ = std::chrono::steady_clock::now();
        x_->KeyUp(keycode::kEnter);
    }

    // True when the window shows the running clock within a tenth of the
    // time since Enter.
    bool ShowsTheClockRunning() {
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clock_started_).count();
        const double shown = support::ShownClockMs(x_->Capture(), WindowPicture(), kCountingUp, wall);
        return shown >= 0 && std::abs(shown - wall) < 200;
    }

    // The clock stopped with -, set back to 00:00.0 with Ctrl-C and a home
    // point scored: the bench's screen for the same keys, whenever the
    // clock was stopped.
    Cells StopResetAndScore() {
        x_->Tap(keycode::kMinus, 30ms);
        std::this_thread::sleep_for(300ms);
        x_->KeyDown(keycode::kControlLeft);
        x_->Tap(keycode::kC, 30ms);
        x_->KeyUp(keycode::kControlLeft);
        std::this_thread::sleep_for(300ms);
        return BenchCells(kCountingUp + "wait 3000\nkey -\nwait 300\nkey Ctrl-C\nwait 300\n" +
                          TapKeys(*x_, {tap::kLeftShift}));
    }

    static inline const std::string kCountingUp = "wait 6000\nkey F4\nwait 1000\nkey Enter\n";
    // The bench's script for HoldLeftShiftWhileTheFocusGoes.
    static inline const std::string kShiftHeldWhileTheFocusGoes =
        "wait 6000\nhold lshift\nwait 60\nrelease lshift\nwait 1000\n";

    std::chrono::steady_clock::time_point clock_started_;
};

const std::vector<std::string> kCloseAgainNote = {"Close again within 5 s to end the game:",
                                                  "the scores and the clock will be lost"};

TEST_F(WindowHost, ShowsTheTitlePanelAndThenTheBoardCellByCell) {
    Start();
    Cells title = BenchCells("wait 1000\n");
    ASSERT_EQ(title.Char(0, 0), 176);  // the shaded backdrop
    EXPECT_EQ(WaitForCells(title, 3s), "");
    WaitForBoard();
}

// Where a GPU draws, the picture goes through SDL's renderer as a texture;
// here Mesa's OpenGL, asked for by name, stands in for one.
TEST_F(WindowHost, DrawsTheSameThroughAnOpenGlRenderer) {
    Start({{"SDL_RENDER_DRIVER", "opengl"}});
    WaitForBoard();
    x_->Tap(keycode::kF11, 30ms);
    static const Cells board = BenchCells("wait 6000\n");
    EXPECT_EQ(WaitForCells(board, 3s, true), "");
}

// On a display of 16 bits a pixel the window's surface takes none of the
// renderer's 32-bit pixels: the picture is drawn into one of its own and
// converted onto the surface, whole at first and then cell by cell.
class WindowHostOn16BitDisplay : public WindowHost {
protected:
    static void SetUpTestSuite() { x_ = new XSession(kScreenWidth, kScreenHeight, XSession::Server::Xvfb, 16); }

    // Starts the scoreboard, and fails where its window does not draw at 16
    // bits: a skip would pass the conversion untried, and Xvfb always makes
    // such a screen.
    void StartAt16Bits(std::map<std::string, std::string> env = {}) {
        ASSERT_TRUE(x_->Ok()) << "Xvfb made no screen of 16 bits a pixel";
        Start(std::move(env));
        if (HasFatalFailure()) return;
        ASSERT_EQ(x_->DepthOf(window_), 16) << "the window took another visual than the screen's 16 bits";
    }
};

TEST_F(WindowHostOn16BitDisplay, ShowsTheBoardConvertedAndEachChangeAfterIt) {
    StartAt16Bits();
    if (HasFatalFailure()) return;
    WaitForBoard();
    const std::string script = "wait 6000\n" + TapKeys(*x_, {tap::kLeftShift, tap::kRightShift});
    EXPECT_EQ(WaitForCells(BenchCells(script), 2s), "");
}

// The title panel's picture fails to reach the surface (its copy fails
// once): the next frame converts every cell again, and none stays stale.
TEST_F(WindowHostOn16BitDisplay, APictureThatFailedToReachTheSurfaceIsDrawnWholeNext) {
    StartAt16Bits({{"LD_PRELOAD", SDL_FAILURES_LIBRARY},
                   {"SCOREBOARD_FAIL_SDL", "SDL_UpperBlit:1-1"},
                   {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    if (HasFatalFailure()) return;
    EXPECT_EQ(WaitForCells(BenchCells("wait 1000\n"), 3s), "");
    EXPECT_NE(Said().find("the window cannot be drawn (SDL_UpperBlit failed"), std::string::npos) << Said();
}

TEST_F(WindowHost, OnAnMdaShowsNormalBrightAndReverse) {
    monochrome_ = true;
    Start({}, "--frontend=window", "--adapter=mda");
    Cells title = BenchCells("wait 1000\n", "--adapter=mda");
    ASSERT_EQ(title.Char(0, 0), 177);  // the monochrome backdrop
    EXPECT_EQ(WaitForCells(title, 3s), "");
    EXPECT_EQ(WaitForCells(BenchCells("wait 6000\n", "--adapter=mda"), 10s), "");
}

TEST_F(WindowHost, TheDefaultFrontEndIsTheWindowWhereADisplayOpens) {
    Start({}, "");
    WaitForBoard();
}

// Full screen on a projector's 1280x720 (cells of 14x28) and on 1920x1080
// (21x42), the letters fill their cells: the H of HOME, lit in one colour
// on its cell's background with no blurred pixel between, stands at least
// 53 % of the cell's height (10 of an 8x16 glyph's 16 rows at 85 %).
TEST(WindowHostLetters, FillTheirCellsFullScreenAt1280x720And1920x1080) {
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        XSession x(width, height);
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        Child program({SCOREBOARD_BINARY, "--frontend=window", "--fullscreen"},
                      {{"DISPLAY", x.DisplayName()}, {"SDL_AUDIODRIVER", "dummy"}});
        auto window = x.FindWindow("Scoreboard", 5s);
        ASSERT_TRUE(window) << "no window appeared";
        x.Focus(*window);
        x.Tap(support::keycode::kSpace, 30ms);  // past the title panel
        const hosts::CellSize cells = hosts::FitCells(width, height);
        const int left = (width - 80 * cells.width) / 2, top = (height - 25 * cells.height) / 2;
        // HOME stands from column 2 of row 5.
        const int cell_x = left + 1 * cells.width, cell_y = top + 4 * cells.height;
        // The cell shows the H of its face, each pixel in the letter's
        // colour or the background's, none between: no blur.
        const hosts::TextFace face = hosts::FaceFor(cells);
        auto h_lit = [&](int xx, int y) {
            int font_x = (xx - face.left) / face.scale, font_y = (y - face.top) / face.scale;
            return xx >= face.left && y >= face.top && font_x < face.font->width && font_y < face.font->height &&
                   face.font->Lit('H', font_x, font_y);
        };
        int wrong = 0, lit_top = -1, lit_bottom = -1;
        auto end = std::chrono::steady_clock::now() + 10s;
        do {
            std::this_thread::sleep_for(100ms);
            Screenshot shot = x.Capture();
            ASSERT_EQ(shot.width, width);
            const uint32_t background = 0x000000, letter = 0xFFFFFF;  // HOME in white on black
            wrong = 0;
            lit_top = lit_bottom = -1;
            for (int y = 0; y < cells.height; ++y) {
                for (int xx = 0; xx < cells.width; ++xx) {
                    const uint32_t pixel = shot.At(cell_x + xx, cell_y + y);
                    if (pixel != (h_lit(xx, y) ? letter : background)) ++wrong;
                    if (pixel != letter) continue;
                    if (lit_top < 0) lit_top = y;
                    lit_bottom = y;
                }
            }
        } while (wrong > 0 && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(wrong, 0) << "pixels of the H that are not the face's";
        ASSERT_GE(lit_top, 0) << "no letter in the cell";
        const int rows = lit_bottom - lit_top + 1;
        EXPECT_GE(rows * 100, cells.height * 53) << rows << " of " << cells.height << " rows";
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.Wait(5s), std::optional<int>(143));
    }
}

TEST(WindowHostOffscreen, RunsWithoutADisplayOnSdlsOffscreenDriverAndEndsOnSigterm) {
    // No X at all: SDL draws into memory. SIGTERM ends the program with
    // 143, as in the terminal.
    Child program({SCOREBOARD_BINARY, "--frontend=window"},
                  {{"DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_FALSE(program.Wait(1500ms)) << "it ended by itself";
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(5s), std::optional<int>(143));
}

// SDL calls that fail while the program runs (sdl_failures.cpp makes them
// fail): each is said once, with SDL's words, and the window either falls
// back to its own surface and goes on, or ends with exit 2.
TEST(WindowHostOffscreen, FailingSdlCallsAreSaidOnceAndHandled) {
    struct Case {
        const char* fail;
        bool renderer;  // drawn through SDL's software renderer, else on the window's surface
        std::optional<int> exit_code;  // nothing: it goes on until SIGTERM
        const char* said;
        const char* option = nullptr;  // one more on the command line
    };
    const Case cases[] = {
        {"SDL_CreateTexture:1", true, std::nullopt, "renderer fails at SDL_CreateTexture (SDL_CreateTexture failed"},
        {"SDL_RenderCopy:1", true, std::nullopt, "renderer fails at SDL_RenderCopy (SDL_RenderCopy failed"},
        {"SDL_LockTexture:1", true, std::nullopt, "renderer fails at SDL_LockTexture (SDL_LockTexture failed"},
        {"SDL_UpdateWindowSurface:1", false, 2, "cannot be drawn (SDL_UpdateWindowSurface failed"},
        // SDL's offscreen driver counts as having a window manager.
        {"SDL_SetWindowFullscreen:1", false, std::nullopt, "cannot go to full screen (SDL_SetWindowFullscreen failed",
         "--fullscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        const std::string output = "/tmp/window_host_test_failures_" + std::to_string(getpid()) + ".txt";
        std::map<std::string, std::string> env = {
            {"DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}, {"LD_PRELOAD", SDL_FAILURES_LIBRARY},
            {"SCOREBOARD_FAIL_SDL", c.fail}};
        if (c.renderer) env["SDL_RENDER_DRIVER"] = "software";
        {
            std::vector<std::string> argv = {SCOREBOARD_BINARY, "--frontend=window"};
            if (c.option) argv.push_back(c.option);
            Child program(argv, env, output);
            if (c.exit_code) {
                EXPECT_EQ(program.Wait(10s), c.exit_code);
            } else {
                EXPECT_FALSE(program.Wait(1500ms)) << "it ended by itself";
                kill(program.Pid(), SIGTERM);
                EXPECT_EQ(program.Wait(5s), std::optional<int>(143));
            }
        }
        const std::string said = ReadText(output);
        std::remove(output.c_str());
        const size_t first = said.find(c.said);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(c.said, first + 1), std::string::npos) << "said more than once:\n" << said;
    }
}

TEST_F(WindowHost, ShiftKeysScoreLeftForHomeRightForVisitors) {
    Start();
    WaitForBoard();
    // A tap shorter than the scoring hold-off scores exactly once.
    std::string script = "wait 6000\n" + TapKeys(*x_, {tap::kLeftShift, tap::kLeftShift, tap::kRightShift});
    EXPECT_EQ(WaitForCells(BenchCells(script), 2s), "");
    // Ctrl with the left Shift takes a home point back.
    script += TapKeys(*x_, {{keycode::kShiftLeft, "lshift", 60ms, true}});
    EXPECT_EQ(WaitForCells(BenchCells(script), 2s), "");
}

// Insert and Page Down score as a tap of their Shift: once a press, even
// one held past the hold-off, and never as keys.
TEST_F(WindowHost, InsertAndPageDownScoreOnceAPress) {
    Start();
    WaitForBoard();
    const std::string script =
        "wait 6000\n" + TapKeys(*x_, {{keycode::kInsert, "lshift"},
                                      {keycode::kInsert, "lshift", 250ms},
                                      tap::kRightShift,
                                      {keycode::kPageDown, "rshift ctrl", 250ms}});
    EXPECT_EQ(WaitForCells(BenchCells(script), 2s), "");
}

TEST_F(WindowHost, TheCursorBlinksWhereTheProgramShowsIt) {
    Start();
    WaitForBoard();
    x_->Tap(69, 30ms);  // F3: the names dialog, whose line input shows the cursor
    std::istringstream cursor(support::RunBench("wait 6000\nkey F3\nwait 300\ncursor\n"));
    int column = 0, row = 0;
    std::string shown;
    cursor >> column >> row >> shown;
    ASSERT_EQ(shown, "shown");
    std::this_thread::sleep_for(300ms);
    Picture picture = WindowPicture();
    // The cursor's lines are the cell's bottom ones; over 700 ms, about six
    // turns of the VGA's blink, it must be seen both on and off.
    int x = picture.left + (column - 1) * 8 + 3, y = picture.top + (row - 1) * 16 + 15;
    std::set<uint32_t> seen;
    for (int i = 0; i < 50; ++i) {
        seen.insert(x_->CapturePixel(x, y));
        std::this_thread::sleep_for(14ms);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WindowHost, TypedCharactersReachTheProgramAsKeystrokes) {
    Start();
    WaitForBoard();
    x_->Tap(69, 30ms);  // F3: the names dialog
    std::this_thread::sleep_for(300ms);
    // "Lions": Shift+l, i, o, n, s by keycode, as a US keyboard sends them.
    x_->KeyDown(keycode::kShiftLeft);
    x_->Tap(46, 20ms);
    x_->KeyUp(keycode::kShiftLeft);
    for (int code : {31, 32, 57, 39}) x_->Tap(code, 20ms);
    Cells typed = BenchCells("wait 6000\nkey F3\nwait 300\ntype Lions\nwait 300\n");
    EXPECT_EQ(WaitForCells(typed, 2s), "");
}

TEST_F(WindowHost, FocusLostClearsAHeldShift) {
    Start();
    WaitForBoard();
    EXPECT_EQ(WaitForCells(HoldLeftShiftWhileTheFocusGoes(), 2s), "");
}

// The hall's window, on the one display here an ordinary second window, set
// beside the operator's as a person would drag it.
class AudienceWindow : public WindowHost {
protected:
    void StartWithAudience(std::map<std::string, std::string> env = {}) {
        Start(std::move(env), "--frontend=window", "--audience");
        ASSERT_NO_FATAL_FAILURE(TakeTheAudienceWindow("no audience window appeared"));
        x_->Move(window_, kScreenWidth - 640, kScreenHeight - 400);
        std::this_thread::sleep_for(300ms);
    }

    // F12, the window's own key, opens the hall's window again.
    void OpenTheAudienceWindowWithF12() {
        x_->Tap(keycode::kF12, 30ms);
        TakeTheAudienceWindow("F12 opened no audience window");
    }

    // The hall's window once it appears, set in the screen's corner.
    void TakeTheAudienceWindow(const char* if_none) {
        auto audience = x_->FindWindow("Scoreboard audience", 5s);
        ASSERT_TRUE(audience) << if_none;
        audience_ = *audience;
        x_->Move(audience_, 0, 0);
    }

    std::string WaitForBoth(const Cells& cells, std::chrono::milliseconds timeout) {
        return WaitForBoth(cells, cells, timeout);
    }

    // The operator's window showing `shown` and the hall's `hall`, cell by cell.
    std::string WaitForBoth(const Cells& shown, const Cells& hall_cells, std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        std::vector<std::string> differing;
        do {
            auto shot = x_->Capture();
            auto hall = x_->GeometryOf(audience_);
            differing = DifferingCells(shot, WindowPicture(), shown);
            for (auto& line : DifferingCells(shot, Picture{hall.x, hall.y, 8, false}, hall_cells)) {
                differing.push_back("audience: " + line);
            }
            if (differing.empty()) return "";
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
        return Join(differing);
    }

    void WaitForOperatorFocus() {
        auto end = std::chrono::steady_clock::now() + 3s;
        while (x_->FocusedWindow() != window_ && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(x_->FocusedWindow(), window_) << "the operator's window did not get the keyboard back";
    }

    unsigned long audience_ = 0;
};

TEST_F(AudienceWindow, ShowsTheSamePictureAndHandsTheKeysBackWhenClicked) {
    StartWithAudience();
    static const Cells board = BenchCells("wait 6000\n");
    ASSERT_EQ(WaitForBoth(board, 10s), "");
    // The hall's window is given the focus and clicked, as a window manager
    // would on a click: it hands the keyboard straight back.
    x_->Focus(audience_);
    x_->Click(320, 200);
    WaitForOperatorFocus();
    Cells scored = BenchCells("wait 6000\n" + TapKeys(*x_, {tap::kLeftShift}));
    EXPECT_EQ(WaitForBoth(scored, 2s), "");
}

// The help sheet is the operator's: the hall goes on seeing the board
// beneath it, and both show the board again once it is closed.
TEST_F(AudienceWindow, KeepsTheBoardWhileTheHelpSheetIsOnTheOperatorsWindow) {
    StartWithAudience();
    static const Cells board = BenchCells("wait 6000\n");
    ASSERT_EQ(WaitForBoth(board, 10s), "");
    x_->Tap(keycode::kF1, 30ms);
    static const Cells help = BenchCells("wait 6000\nkey F1\n");
    ASSERT_NE(help.bytes, board.bytes);
    EXPECT_EQ(WaitForBoth(help, board, 3s), "");
    x_->Tap(keycode::kEscape, 30ms);
    EXPECT_EQ(WaitForBoth(board, 3s), "");
}

TEST_F(AudienceWindow, FocusIsJudgedOnTheOperatorsWindowAndClosingItLeavesTheProgram) {
    StartWithAudience();
    static const Cells board = BenchCells("wait 6000\n");
    ASSERT_EQ(WaitForBoth(board, 10s), "");
    // The operator's window loses the keyboard with Shift held: one point,
    // not the seven a held second would give.
    EXPECT_EQ(WaitForBoth(HoldLeftShiftWhileTheFocusGoes(), 2s), "");
    // Closing the hall's window closes only it.
    x_->Close(audience_);
    x_->WaitGone("Scoreboard audience", 3s);
    EXPECT_FALSE(x_->FindWindow("Scoreboard audience", 0ms));
    EXPECT_EQ(program_->Wait(500ms), std::nullopt);
    x_->Focus(window_);
    Cells both = BenchCells(kShiftHeldWhileTheFocusGoes + TapKeys(*x_, {tap::kRightShift}));
    EXPECT_EQ(WaitForCells(both, 2s), "");
    // F12, the window's own key, opens it again, showing the game.
    ASSERT_NO_FATAL_FAILURE(OpenTheAudienceWindowWithF12());
    EXPECT_EQ(WaitForBoth(both, 3s), "");
    WaitForOperatorFocus();
    // Closing the operator's window on a game under way: a note on the
    // operator's window alone, then the end at the second close.
    x_->Close(window_);
    Cells noted = both;
    hosts::LayNoteOver(noted.bytes, kCloseAgainNote);
    EXPECT_EQ(WaitForCells(noted, 2s), "");
    const auto hall = x_->GeometryOf(audience_);
    EXPECT_EQ(Join(DifferingCells(x_->Capture(), Picture{hall.x, hall.y, 8, false}, both)), "");
    x_->Close(window_);
    EXPECT_EQ(program_->Wait(5s), std::optional<int>(130));
}

// Another X client destroying the hall's window (as `xdotool windowclose`
// does) while the clock runs: the hall closed it; the clock runs on, the
// operator's window keeps the keys, and F12 brings the hall's window back.
TEST_F(AudienceWindow, DestroyedByAnotherClientItIsClosedAsByTheHallAndTheGameGoesOn) {
    StartWithAudience();
    static const Cells board = BenchCells("wait 6000\n");
    ASSERT_EQ(WaitForBoth(board, 10s), "");
    StartTheClock();
    std::this_thread::sleep_for(1s);
    x_->Destroy(audience_);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(program_->Wait(0ms), std::nullopt) << Said();
    EXPECT_TRUE(ShowsTheClockRunning());
    WaitForOperatorFocus();
    const Cells scored = StopResetAndScore();
    EXPECT_EQ(WaitForCells(scored, 2s), "");
    ASSERT_NO_FATAL_FAILURE(OpenTheAudienceWindowWithF12());
    EXPECT_EQ(WaitForBoth(scored, 3s), "");
    EXPECT_EQ(program_->Wait(0ms), std::nullopt);
    EXPECT_EQ(Said().find("X Window System error"), std::string::npos) << Said();
}

TEST_F(AudienceWindow, FullScreenKeysActOnTheOperatorsWindowAlone) {
    StartWithAudience();
    static const Cells board = BenchCells("wait 6000\n");
    ASSERT_EQ(WaitForBoth(board, 10s), "");
    const support::Geometry hall = x_->GeometryOf(audience_);
    auto operator_width_becomes = [this](int width) {
        auto end = std::chrono::steady_clock::now() + 3s;
        while (x_->GeometryOf(window_).width != width && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        return x_->GeometryOf(window_).width;
    };
    x_->Tap(keycode::kF11, 30ms);
    EXPECT_EQ(operator_width_becomes(kScreenWidth), kScreenWidth);
    EXPECT_EQ(x_->GeometryOf(window_).height, kScreenHeight);
    // Alt+Enter, the other full-screen key, takes it back.
    x_->KeyDown(keycode::kAltLeft);
    x_->Tap(keycode::kEnter, 30ms);
    x_->KeyUp(keycode::kAltLeft);
    EXPECT_EQ(operator_width_becomes(640), 640);
    const support::Geometry after = x_->GeometryOf(audience_);
    EXPECT_EQ(std::tie(after.x, after.y, after.width, after.height), std::tie(hall.x, hall.y, hall.width, hall.height));
    EXPECT_EQ(program_->Wait(0ms), std::nullopt);
}

// A display connected while the program runs (Xorg's dummy driver, an
// output connected through RandR, as a projector plugged in): the hall's
// window, sharing the operator's display until then, moves to it, full
// screen, and the keyboard stays with the operator.
TEST(WindowHostDisplays, ADisplayConnectedTakesTheHallsWindowFullScreen) {
    if (geteuid() != 0) GTEST_SKIP() << "Xorg takes a test's configuration only from root";
    XSession x(1280, 1024, XSession::Server::XorgDummy);
    ASSERT_TRUE(x.Ok()) << "Xorg with the dummy driver did not start";
    const std::string log_path = "/tmp/window_host_displays_" + std::to_string(getpid()) + ".log";
    Child program({SCOREBOARD_BINARY, "--frontend=window", "--audience"},
                  {{"DISPLAY", x.DisplayName()}, {"SDL_AUDIODRIVER", "dummy"}},
                  log_path);
    auto window = x.FindWindow("Scoreboard", 5s);
    auto hall = x.FindWindow("Scoreboard audience", 5s);
    ASSERT_TRUE(window && hall) << "the windows did not appear";
    const support::Geometry before = x.GeometryOf(*hall);
    EXPECT_LE(before.x + before.width, 1280) << "the hall's window is not on the one display";
    ASSERT_TRUE(x.ConnectOutput("DUMMY1", 1280, 720));
    support::Geometry after;
    auto end = std::chrono::steady_clock::now() + 5s;
    do {
        std::this_thread::sleep_for(50ms);
        if (auto moved = x.FindWindow("Scoreboard audience", 0ms)) after = x.GeometryOf(*moved);
    } while (std::tie(after.x, after.y, after.width, after.height) != std::make_tuple(1280, 0, 1280, 720) &&
             std::chrono::steady_clock::now() < end);
    EXPECT_EQ(after.x, 1280);
    EXPECT_EQ(after.y, 0);
    EXPECT_EQ(after.width, 1280);
    EXPECT_EQ(after.height, 720);
    EXPECT_EQ(x.FocusedWindow(), *window);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(5s), std::optional<int>(143));
    const std::string said = ReadText(log_path);
    std::remove(log_path.c_str());
    EXPECT_EQ(said.find("X Window System error"), std::string::npos) << said;
}

TEST_F(AudienceWindow, WithoutASoundDeviceOnlyTheOperatorsWindowSaysSo) {
    StartWithAudience({{"SDL_AUDIODRIVER", "no-such-driver"}});
    const Cells title = BenchCells("");
    Cells noted = title;
    hosts::LayNoteOver(noted.bytes, {"no sound device: the buzzer is silent"});
    EXPECT_EQ(WaitForCells(noted, 2s), "");
    // While the note stands on the operator's window, the hall's shows the
    // title panel alone.
    const support::Geometry hall = x_->GeometryOf(audience_);
    EXPECT_EQ(Join(DifferingCells(x_->Capture(), Picture{hall.x, hall.y, 8, false}, title)), "");
}

TEST_F(WindowHost, F11TogglesFullScreenUnseenByTheProgram) {
    Start();
    WaitForBoard();
    x_->Tap(keycode::kF11, 30ms);
    std::this_thread::sleep_for(300ms);
    auto full = x_->GeometryOf(window_);
    EXPECT_EQ(full.width, kScreenWidth);
    EXPECT_EQ(full.height, kScreenHeight);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    // 1280x1024 takes the 640x400 picture twice over, letterboxed above and below.
    static const Cells board = BenchCells("wait 6000\n");
    EXPECT_EQ(WaitForCells(board, 2s, true), "");
    x_->Tap(keycode::kF11, 30ms);
    std::this_thread::sleep_for(300ms);
    auto windowed = x_->GeometryOf(window_);
    EXPECT_EQ(windowed.width, 640);
    EXPECT_EQ(windowed.height, 400);
    EXPECT_EQ(WaitForCells(board, 2s), "");
}

TEST_F(WindowHost, FullscreenOptionOpensCoveringTheScreen) {
    Start({}, "--frontend=window", "--fullscreen");
    static const Cells board = BenchCells("wait 6000\n");
    EXPECT_EQ(WaitForCells(board, 10s, true), "");
    auto full = x_->GeometryOf(window_);
    EXPECT_EQ(full.width, kScreenWidth);
    EXPECT_EQ(full.height, kScreenHeight);
}

TEST_F(WindowHost, ShowsTheInstalledIconsPictureUnderTheProgramsName) {
    Start();
    // The window program's own file name is not the program's.
    EXPECT_EQ(x_->ClassOf(window_), "scoreboard");
    Screenshot icon = x_->IconOf(window_);
    ASSERT_EQ(icon.width, 2 * hosts::kWindowIconSize);
    ASSERT_EQ(icon.height, 2 * hosts::kWindowIconSize);
    int wrong = 0;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const uint32_t expected = hosts::WindowIconColour(hosts::kWindowIconPicture[static_cast<size_t>(y / 2)][x / 2]);
            // Transparent corners carry no colour worth comparing.
            if ((expected >> 24) == 0 ? (icon.At(x, y) >> 24) != 0 : icon.At(x, y) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowHost, ClosingTheWindowEndsTheProgramAsCtrlBreakDoes) {
    // On the title panel, on the board as a fresh start shows it, and with
    // the help sheet over that board, nothing is lost: the first close ends it.
    const std::pair<std::chrono::milliseconds, bool> cases[] = {{1000ms, false}, {6500ms, false}, {6500ms, true}};
    for (auto [shown, help] : cases) {
        Start();
        std::this_thread::sleep_for(shown);
        if (help) {
            x_->Tap(keycode::kF1, 30ms);
            std::this_thread::sleep_for(300ms);
        }
        x_->Close(window_);
        EXPECT_EQ(program_->Wait(5s), std::optional<int>(130)) << shown.count() << (help ? " with the help sheet" : "") << Said();
        program_.reset();
        x_->WaitGone("Scoreboard", 3s);
    }
}

TEST_F(WindowHost, AFirstCloseOfAGameUnderWayOnlyWarnsAndASecondWithinFiveSecondsEndsIt) {
    Start();
    WaitForBoard();
    const Cells scored = BenchCells("wait 6000\n" + TapKeys(*x_, {tap::kLeftShift}));
    ASSERT_EQ(WaitForCells(scored, 2s), "");
    Cells noted = scored;
    hosts::LayNoteOver(noted.bytes, kCloseAgainNote);
    x_->Close(window_);
    EXPECT_EQ(WaitForCells(noted, 2s), "");
    // Past the 5 s the note goes, the game still on; a close is a first one again.
    EXPECT_EQ(WaitForCells(scored, 7s), "");
    EXPECT_EQ(program_->Wait(0ms), std::nullopt);
    x_->Close(window_);
    EXPECT_EQ(WaitForCells(noted, 2s), "");
    EXPECT_EQ(program_->Wait(0ms), std::nullopt);
    x_->Close(window_);
    EXPECT_EQ(program_->Wait(5s), std::optional<int>(130));
}

// Another X client destroying the operator's window while the clock runs:
// the end, with exit 2 and the program's own line, no Xlib error.
TEST_F(WindowHost, AWindowDestroyedByAnotherClientEndsTheProgramWithItsOwnLine) {
    Start();
    WaitForBoard();
    StartTheClock();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(ShowsTheClockRunning());
    x_->Destroy(window_);
    EXPECT_EQ(program_->Wait(5s), std::optional<int>(2));
    const std::string said = Said();
    const std::string line = "scoreboard: the window went away\n";
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("scoreboard:", at + 1), std::string::npos) << said;
    EXPECT_EQ(said.find("X Window System error"), std::string::npos) << said;
}

TEST_F(WindowHost, WithoutASoundDeviceANoteSaysTheBuzzerIsSilentThenGoes) {
    // Said at the start, over the title panel, before any buzzer: where SDL
    // has no such sound driver, and where its ALSA driver starts but the
    // device does not open (a machine without a sound card).
    Cells noted = BenchCells("");
    hosts::LayNoteOver(noted.bytes, {"no sound device: the buzzer is silent"});
    const std::string no_card = "/tmp/window_host_no_card_" + std::to_string(getpid()) + ".conf";
    std::ofstream(no_card) << "pcm.!default \"no_such_device\"\n";
    Start({{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", no_card}});
    EXPECT_EQ(WaitForCells(noted, 2s), "") << "without a card";
    program_.reset();
    std::remove(no_card.c_str());
    x_->WaitGone("Scoreboard", 3s);
    Start({{"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(WaitForCells(noted, 2s), "") << "without a sound driver";
    // The note goes; the program's own screen, the board by then, is all there is.
    EXPECT_EQ(WaitForCells(BenchCells("wait 6000\n"), hosts::kScreenNoteTime + 5s), "");
}

TEST_F(WindowHost, SignalsEndTheProgramAsInTheTerminal) {
    // SIGINT is the PC's Ctrl-Break; SIGTERM and SIGHUP end with 128 + the
    // signal, also while the program waits for a key with nothing to draw
    // (the help sheet).
    // The same with the live server's thread and the hall's window beside
    // the host's: no thread of the program takes a signal the host handles.
    const std::pair<int, int> cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
    const std::pair<std::string, std::string> option_sets[] = {
        {"", ""}, {"--serve=127.0.0.1:0", ""}, {"--audience", "--serve=127.0.0.1:0"}};
    for (const auto& [option, second_option] : option_sets) {
        for (auto [signal_number, exit_code] : cases) {
            SCOPED_TRACE(option + " " + second_option + " " + strsignal(signal_number));
            Start({}, "--frontend=window", option, second_option);
            if (option.empty()) {
                WaitForBoard();
                x_->Tap(keycode::kF1, 30ms);
            }
            std::this_thread::sleep_for(500ms);
            kill(program_->Pid(), signal_number);
            EXPECT_EQ(program_->Wait(5s), std::optional<int>(exit_code));
            EXPECT_EQ(program_->KilledBy(), 0) << "ended by the signal's default action";
            program_.reset();
            x_->WaitGone("Scoreboard", 3s);
            x_->WaitGone("Scoreboard audience", 3s);
        }
    }
}

// SDL's ALSA driver on a file plugin whose file is a FIFO: nobody opens it
// for reading (the device's open, tried at the start, blocks), or its reader
// never reads (the buzzer's writes block once the pipe is full). SIGTERM
// still ends the program as ever.
TEST_F(WindowHost, ASoundDeviceThatBlocksNeverHoldsTheEnd) {
    const std::string base = "/tmp/window_host_fifo_" + std::to_string(getpid());
    const std::string fifo = base + ".fifo", config = base + ".conf";
    std::ofstream(config) << "pcm.!default { type file; slave.pcm { type null }; file \"" << fifo
                          << "\"; format \"raw\" }\n";
    for (bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader that never reads" : "no reader");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int reading = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        Start({{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", config}});
        if (reader) {
            WaitForBoard();
            x_->Tap(keycode::kB, 30ms);
        }
        std::this_thread::sleep_for(1500ms);
        kill(program_->Pid(), SIGTERM);
        EXPECT_EQ(program_->Wait(5s), std::optional<int>(143));
        program_.reset();
        x_->WaitGone("Scoreboard", 3s);
        if (reading >= 0) close(reading);
        std::remove(fifo.c_str());
    }
    std::remove(config.c_str());
}

TEST(WindowHostNoDisplay, ADeadDisplayEndsWithTheProgramsOwnLineAndNoLeakReport) {
    // A display number no server has: SDL fails to connect, after D-Bus has
    // kept some memory of its own. The leak check stays on.
    int number = 250;
    while (number < 300 && access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
    const std::string log_path = "/tmp/window_host_dead_" + std::to_string(getpid()) + ".log";
    Child program({SCOREBOARD_BINARY, "--frontend=window"},
                  {{"DISPLAY", ":" + std::to_string(number)}, {"SDL_AUDIODRIVER", "dummy"}}, log_path);
    EXPECT_EQ(program.Wait(10s), std::optional<int>(2));
    const std::string said = ReadText(log_path);
    std::remove(log_path.c_str());
    EXPECT_NE(said.find("scoreboard: no display opens"), std::string::npos) << said;
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
}

TEST(WindowHostDisplayLost, EndsAsTheProgramWithTheSpeakerClosedWhenTheXServerDies) {
    XSession x(640, 480);
    ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
    const std::string base = "/tmp/window_host_lost_" + std::to_string(getpid());
    Child program({SCOREBOARD_BINARY, "--frontend=window"},
                  {{"DISPLAY", x.DisplayName()}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", base + ".raw"},
                   {"SDL_DISKAUDIODELAY", "0"}},
                  base + ".log");
    auto window = x.FindWindow("Scoreboard", 5s);
    ASSERT_TRUE(window) << "no window appeared";
    x.Focus(*window);
    std::this_thread::sleep_for(6500ms);  // past the title panel
    x.Tap(keycode::kB, 30ms);
    std::this_thread::sleep_for(1s);
    x.KillServer();
    EXPECT_EQ(program.Wait(5s), std::optional<int>(2));
    const std::string said = ReadText(base + ".log");
    // SDL's disk driver announces itself first; the program's own line ends it.
    const std::string line = "scoreboard: the display went away\n";
    EXPECT_TRUE(said.size() >= line.size() && said.compare(said.size() - line.size(), line.size(), line) == 0) << said;
    EXPECT_EQ(said.find("X Window System error"), std::string::npos) << said;
    EXPECT_EQ(said.find("XIO"), std::string::npos) << said;
    // The speaker was closed, so the buzzer's sound up to the end reached the file.
    const std::vector<int16_t> signal = sound_test::ReadSamples(base + ".raw");
    std::remove((base + ".raw").c_str());
    std::remove((base + ".log").c_str());
    auto analysis = sound_test::FindPulses(signal, 48000, {1000, 1500, 2000, 2500});
    EXPECT_GT(analysis.pulses.size(), 100u);
}

// Stopped and continued while the clock runs, the window shows the time
// since Enter within a tenth of the wall, as before the stops: the PC hands
// the program the ticks it missed. The clock is read by matching the window
// against the bench's screens of the same run, 10 ms apart.
TEST_F(WindowHost, TheClockKeepsTheWallClockThroughStops) {
    const std::string counting_up = "wait 6000\nkey F4\nwait 1000\nkey Enter\n";
    Start();
    WaitForBoard();
    x_->Tap(keycode::kF4, 30ms);
    std::this_thread::sleep_for(1s);
    x_->KeyDown(keycode::kEnter);
    const auto entered = std::chrono::steady_clock::now();
    x_->KeyUp(keycode::kEnter);
    // The shown clock's lead over the wall in ms. A screenshot places the
    // clock only within the tenth it shows, up to half a tenth either way,
    // so one reading, or the middle of three, may be that far off: the mean
    // of the middle five of seven readings, each at another moment of its
    // tenth, leaves out a frame drawn late and most of that error.
    auto lead_ms = [&] {
        std::vector<double> leads;
        for (int i = 0; i < 7; ++i) {
            const auto since_enter = std::chrono::steady_clock::now() - entered;
            const double wall = std::chrono::duration<double, std::milli>(since_enter).count();
            const double shown = support::ShownClockMs(x_->Capture(), WindowPicture(), counting_up, wall);
            if (shown >= 0) leads.push_back(shown - wall);
            std::this_thread::sleep_for(300ms + i * 15ms);  // a step of 15 ms through the tenth
        }
        if (leads.empty()) return -99999.0;
        std::sort(leads.begin(), leads.end());
        const size_t left_out = leads.size() > 2 ? 1 : 0;
        double sum = 0;
        for (size_t i = left_out; i < leads.size() - left_out; ++i) sum += leads[i];
        return sum / static_cast<double>(leads.size() - 2 * left_out);
    };
    std::this_thread::sleep_for(1500ms);
    const double before = lead_ms();
    for (auto stop : {300ms, 300ms, 300ms, 300ms, 300ms, 2000ms}) {
        kill(program_->Pid(), SIGSTOP);
        std::this_thread::sleep_for(stop);
        kill(program_->Pid(), SIGCONT);
        std::this_thread::sleep_for(400ms);
    }
    const double after = lead_ms();
    ASSERT_GT(before, -9999) << "the clock was not read before the stops";
    ASSERT_GT(after, -9999) << "the clock was not read after the stops";
    EXPECT_NEAR(after - before, 0.0, 100.0) << "the clock's lead over the wall went from " << before << " ms to "
                                            << after << " ms";
}

// The buzzer's length (19 to 20 s) is the bench's to check, exactly, in
// virtual time; here a few seconds of it show what the sound card hears.
TEST_F(WindowHost, BuzzerSweepsFourPulsesOfExactlyTwoMilliseconds) {
    std::string sound_path = "/tmp/window_host_test_" + std::to_string(getpid()) + ".raw";
    Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound_path}, {"SDL_DISKAUDIODELAY", "0"}});
    WaitForBoard();
    SoundTheBuzzerAndClose(5s);
    const std::vector<int16_t> signal = sound_test::ReadSamples(sound_path);
    std::remove(sound_path.c_str());

    auto analysis = sound_test::FindPulses(signal, 48000, {1000, 1500, 2000, 2500});
    ASSERT_GT(analysis.pulses.size(), 400u);
    EXPECT_EQ(analysis.pulses.front().tone, 0);
    EXPECT_EQ(analysis.pulses.back().tone, 3) << "a sweep is played whole";
    // Every sweep is 1000, 1500, 2000, 2500 Hz in that order, each pulse 2 ms
    // (96 samples) on the program's own time, however late its thread woke:
    // only a hold-up longer than the speaker's leeway may stretch one.
    auto exactness = sound_test::MeasureSweeps(analysis, 4, 96);
    EXPECT_EQ(exactness.out_of_order, 0u) << "of " << exactness.pulses;
    EXPECT_EQ(exactness.median_samples, 96.0);
    EXPECT_GE(exactness.ExactShare(), 0.99) << exactness.exact << " of " << exactness.pulses;
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(analysis.measured_hz[t], 1193182.0 / (1193182 / (1000 + 500 * static_cast<int>(t))),
                    0.005 * (1000 + 500 * static_cast<double>(t)));
    }
}

}  // namespace
