/*
 * Runs a real program against one X server that the suite's tests share through x_, and judges it
 * by its window and its log. StartProgram fills program_ and window_, which the picture, focus and
 * closing steps rely on, so it comes before them in a test. Each test has its own child process
 * and a log named after the test process's pid. TearDown ends the child before it reads the log,
 * then waits for the window to go, because the next StartProgram searches by the same title.
 */
#include "support/x11/window_test.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace support {

using namespace std::chrono_literals;

XSession* WindowTest::x_ = nullptr;

WindowTest::WindowTest(const std::string& log_name, std::chrono::milliseconds closing)
    : log_path_("/tmp/" + log_name + "_" + std::to_string(getpid()) + ".log"), closing_(closing) {}

void WindowTest::SetUpTestSuite() { x_ = new XSession(kScreenWidth, kScreenHeight); }

void WindowTest::TearDownTestSuite() {
    delete x_;
    x_ = nullptr;
}

void WindowTest::TearDown() {
    // A child not yet waited for is killed here with SIGKILL and writes nothing more, so a test
    // that wants its end checked must let it exit first, as SoundTheBuzzerAndClose does.
    program_.reset();
    // Under the sanitizers a program that ended by itself has been checked
    // for leaks and wrongs at its end, the windows' and SDL's included.
    EXPECT_EQ(Said().find("Sanitizer"), std::string::npos) << "the program's end was reported";
    if (HasFailure()) std::cerr << "the program said:\n" << Said() << "\n";
    std::remove(log_path_.c_str());
    if (x_->Ok()) x_->WaitGone("Scoreboard", closing_);
}

void WindowTest::StartProgram(const std::vector<std::string>& argv, std::map<std::string, std::string> env,
                              std::chrono::milliseconds appearing) {
    // A fatal assertion leaves this function, not the calling test, which runs on unless it checks
    // for the failure itself.
    ASSERT_TRUE(x_->Ok()) << "Xvfb did not start";
    env["DISPLAY"] = x_->DisplayName();
    if (!env.count("SDL_AUDIODRIVER")) env["SDL_AUDIODRIVER"] = "dummy";
    program_ = std::make_unique<Child>(argv, env, log_path_);
    auto window = x_->FindWindow("Scoreboard", appearing);
    ASSERT_TRUE(window) << "no window appeared";
    window_ = *window;
    x_->Focus(window_);
}

Picture WindowTest::WindowPicture() {
    auto geometry = x_->GeometryOf(window_);
    return {geometry.x, geometry.y, 8, monochrome_};
}

std::string WindowTest::WaitForCells(const Cells& cells, std::chrono::milliseconds timeout, bool fullscreen) {
    // Full screen, 80 cells of 16 pixels fill the 1280 columns, and 25 rows of 32 make 800 lines,
    // leaving (1024 - 800) / 2 = 112 above the picture.
    return support::WaitForCells(
        *x_, [&] { return fullscreen ? Picture{0, (kScreenHeight - 800) / 2, 16} : WindowPicture(); }, cells,
        timeout);
}

std::string WindowTest::Said() const { return ReadText(log_path_); }

void WindowTest::SoundTheBuzzerAndClose(std::chrono::milliseconds ending) {
    x_->Tap(keycode::kB, 30ms);
    std::this_thread::sleep_for(3s);
    x_->Tap(keycode::kZ, 30ms);  // any key ends the buzzer
    std::this_thread::sleep_for(300ms);
    x_->Close(window_);
    // Close merely asks, so the result here may be a timeout; TearDown then kills the program.
    program_->Wait(ending);
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string TapKeys(XSession& x, const std::vector<KeyTap>& taps) {
    std::string script;
    for (const KeyTap& tap : taps) {
        if (tap.with_ctrl) {
            x.KeyDown(keycode::kControlLeft);
            script += "hold ctrl\n";
        }
        x.Tap(tap.keycode, tap.held);
        // The bench always waits 60 ms here, whatever tap.held is, so a longer real press still
        // stands for one short one in the script.
        script += "hold " + tap.bench + "\nwait 60\nrelease " + tap.bench + "\n";
        if (tap.with_ctrl) {
            x.KeyUp(keycode::kControlLeft);
            script += "release ctrl\n";
        }
        std::this_thread::sleep_for(300ms);
        script += "wait 300\n";
    }
    return script;
}

}  // namespace support
