#pragma once

// What the tests of the real program's window share: one private Xvfb for a
// suite, the program started on it with its window found and given the
// keyboard, the window's picture waited for cell by cell, what the program
// said shown when a test fails; and key taps pressed through XTest with the
// bench's script for the same presses.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/x11/screen_check.h"
#include "support/x11/x_session.h"

namespace support {

class WindowTest : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    // log_name names the file that keeps the program's standard error;
    // closing is how long a test's end waits for the window to go.
    WindowTest(const std::string& log_name, std::chrono::milliseconds closing);

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    // Starts argv on the suite's display (with SDL's dummy sound driver
    // unless env names one) and gives the keyboard to its window once it
    // appears, within `appearing`.
    void StartProgram(const std::vector<std::string>& argv, std::map<std::string, std::string> env,
                      std::chrono::milliseconds appearing);

    // Where the window shows its picture: at its corner in cells of 8x16.
    Picture WindowPicture();
    // Waits until the window shows the cells, in the window or full screen
    // (cells of 16x32, letterboxed), and says what still differs if it never does.
    std::string WaitForCells(const Cells& cells, std::chrono::milliseconds timeout, bool fullscreen = false);
    // What the program has said on its standard error so far.
    std::string Said() const;
    // B on the board, the buzzer for 3 s, a key to end it; then the window
    // closed and the program's end waited for, up to `ending`.
    void SoundTheBuzzerAndClose(std::chrono::milliseconds ending);

    static XSession* x_;
    std::unique_ptr<Child> program_;
    unsigned long window_ = 0;
    bool monochrome_ = false;
    const std::string log_path_;

private:
    const std::chrono::milliseconds closing_;
};

// The whole of a file, as text.
std::string ReadText(const std::string& path);

// A key tapped through XTest, and the Shift keys the bench holds for the
// same press (bench names, "lshift" or "rshift ctrl"), for 60 ms: a Shift
// key's own tap, or a scoring key's (Insert, Page Down, ...), which the
// window takes as one tap of its Shift however long it is held.
struct KeyTap {
    int keycode = 0;
    std::string bench;
    std::chrono::milliseconds held = std::chrono::milliseconds(60);
    bool with_ctrl = false;  // the left Ctrl held down around the tap
};

namespace tap {
inline const KeyTap kLeftShift{keycode::kShiftLeft, "lshift"};
inline const KeyTap kRightShift{keycode::kShiftRight, "rshift"};
}  // namespace tap

// Taps the keys in turn, 300 ms apart, and gives the bench's lines for the
// same presses.
std::string TapKeys(XSession& x, const std::vector<KeyTap>& taps);

}  // namespace support
