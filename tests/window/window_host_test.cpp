// The window host as a person meets it: the real scoreboard in a real X
// window (a private Xvfb), looked at through screenshots and driven by
// XTest key presses. What the window shows is checked cell by cell against
// the emulated PC's video memory, as the headless bench gives it for the
// same keys.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "console/cp437.h"
#include "hosts/window/cp437_font.h"
#include "wave_analysis.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using window_test::Child;
using window_test::Screenshot;
using window_test::XSession;
namespace keycode = window_test::keycode;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The VGA's text colours, as a person would check them on the screen.
constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Cells {
    std::array<uint8_t, 4000> bytes{};
    uint8_t Char(int column, int row) const { return bytes[static_cast<size_t>((row * 80 + column) * 2)]; }
    uint8_t Attr(int column, int row) const { return bytes[static_cast<size_t>((row * 80 + column) * 2 + 1)]; }
};

std::string RunBench(const std::string& script) {
    std::string script_path = "/tmp/window_host_test_" + std::to_string(getpid()) + ".bench";
    std::ofstream(script_path) << script;
    std::string command = std::string(SCOREBOARD_BINARY) + " --frontend=headless < " + script_path;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    std::remove(script_path.c_str());
    return output;
}

// The emulated PC's screen after a bench script that ends with `screen` and `attrs`.
Cells BenchCells(const std::string& script) {
    std::istringstream out(RunBench(script + "screen\nattrs\n"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    Cells cells;
    if (lines.size() < 50) return cells;
    size_t first = lines.size() - 50;
    for (int row = 0; row < 25; ++row) {
        const std::string& text = lines[first + static_cast<size_t>(row)];
        int column = 0;
        for (size_t i = 0; i < text.size() && column < 80;) {
            auto lead = static_cast<unsigned char>(text[i]);
            int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t character = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k) character = (character << 6) | (text[i + static_cast<size_t>(k)] & 0x3F);
            i += static_cast<size_t>(length);
            uint8_t code = ' ';
            console::UnicodeToCp437(character, code);
            cells.bytes[static_cast<size_t>((row * 80 + column) * 2)] = code;
            ++column;
        }
        const std::string& attrs = lines[first + 25 + static_cast<size_t>(row)];
        for (int c = 0; c < 80 && attrs.size() >= 160; ++c) {
            cells.bytes[static_cast<size_t>((row * 80 + c) * 2 + 1)] =
                static_cast<uint8_t>(std::stoi(attrs.substr(static_cast<size_t>(c * 2), 2), nullptr, 16));
        }
    }
    return cells;
}

// Where the picture stands in the screenshot and how big a cell is.
struct Picture {
    int left = 0, top = 0, scale = 1;
};

// The cells whose pixels differ from the character and colours of the PC's
// cell: every pixel of every cell, the font's bits scaled by whole numbers.
std::vector<std::string> DifferingCells(const Screenshot& shot, Picture picture, const Cells& cells) {
    std::vector<std::string> differing;
    const int cell_width = 8 * picture.scale, cell_height = 16 * picture.scale;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t ch = cells.Char(column, row);
            uint8_t attr = cells.Attr(column, row);
            uint32_t fg = kVgaColours[attr & 15], bg = kVgaColours[(attr >> 4) & 7];
            const auto& glyph = hosts::kCp437Font[ch];
            int wrong = 0;
            for (int y = 0; y < cell_height; ++y) {
                for (int x = 0; x < cell_width; ++x) {
                    bool lit = (glyph[static_cast<size_t>(y / picture.scale)] & (0x80 >> (x / picture.scale))) != 0;
                    uint32_t seen = shot.At(picture.left + column * cell_width + x, picture.top + row * cell_height + y);
                    if (seen != (lit ? fg : bg)) ++wrong;
                }
            }
            if (wrong > 0) {
                char text[96];
                std::snprintf(text, sizeof text, "cell %d,%d (char %d attr %02X): %d pixels differ", column + 1,
                              row + 1, ch, attr, wrong);
                differing.push_back(text);
            }
        }
    }
    return differing;
}

std::string Join(const std::vector<std::string>& lines, size_t most = 10) {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < most; ++i) out += lines[i] + "\n";
    if (lines.size() > most) out += "... and " + std::to_string(lines.size() - most) + " more\n";
    return out;
}

class WindowHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { x_ = new XSession(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }

    void TearDown() override {
        program_.reset();
        if (x_->Ok()) x_->WaitGone("Scoreboard", 3s);
    }

    // Starts the scoreboard in a window and waits for it to show.
    void Start(std::map<std::string, std::string> env = {}) {
        ASSERT_TRUE(x_->Ok()) << "Xvfb did not start";
        env["DISPLAY"] = x_->DisplayName();
        if (!env.count("SDL_AUDIODRIVER")) env["SDL_AUDIODRIVER"] = "dummy";
        program_ = std::make_unique<Child>(std::vector<std::string>{SCOREBOARD_BINARY, "--frontend=window"}, env);
        auto window = x_->FindWindow("Scoreboard", 5s);
        ASSERT_TRUE(window) << "no window appeared";
        window_ = *window;
        x_->Focus(window_);
    }

    Picture WindowPicture() {
        auto geometry = x_->GeometryOf(window_);
        return {geometry.x, geometry.y, 1};
    }

    // Waits until the window shows the cells, and says what still differs if it never does.
    std::string WaitForCells(const Cells& cells, std::chrono::milliseconds timeout, bool fullscreen = false) {
        auto end = std::chrono::steady_clock::now() + timeout;
        std::vector<std::string> differing;
        do {
            Picture picture = fullscreen ? Picture{0, (kScreenHeight - 800) / 2, 2} : WindowPicture();
            differing = DifferingCells(x_->Capture(), picture, cells);
            if (differing.empty()) return "";
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
        return Join(differing);
    }

    void WaitForBoard() {
        static const Cells board = BenchCells("wait 6000\n");
        ASSERT_EQ(WaitForCells(board, 10s), "");
    }

    static XSession* x_;
    std::unique_ptr<Child> program_;
    unsigned long window_ = 0;
};

XSession* WindowHost::x_ = nullptr;

TEST_F(WindowHost, ShowsTheTitlePanelAndThenTheBoardCellByCell) {
    Start();
    Cells title = BenchCells("wait 1000\n");
    ASSERT_EQ(title.Char(0, 0), 176);  // the shaded backdrop
    EXPECT_EQ(WaitForCells(title, 3s), "");
    WaitForBoard();
}

TEST_F(WindowHost, ShiftKeysScoreLeftForHomeRightForVisitors) {
    Start();
    WaitForBoard();
    // A tap shorter than the scoring hold-off scores exactly once.
    x_->Tap(keycode::kShiftLeft, 60ms);
    std::this_thread::sleep_for(300ms);
    x_->Tap(keycode::kShiftLeft, 60ms);
    std::this_thread::sleep_for(300ms);
    x_->Tap(keycode::kShiftRight, 60ms);
    std::this_thread::sleep_for(300ms);
    Cells scored = BenchCells(
        "wait 6000\nhold lshift\nwait 60\nrelease lshift\nwait 300\nhold lshift\nwait 60\nrelease lshift\nwait 300\n"
        "hold rshift\nwait 60\nrelease rshift\nwait 300\n");
    EXPECT_EQ(WaitForCells(scored, 2s), "");
    // Ctrl with the left Shift takes a home point back.
    x_->KeyDown(keycode::kControlLeft);
    x_->Tap(keycode::kShiftLeft, 60ms);
    x_->KeyUp(keycode::kControlLeft);
    std::this_thread::sleep_for(300ms);
    Cells lowered = BenchCells(
        "wait 6000\nhold lshift\nwait 60\nrelease lshift\nwait 300\nhold lshift\nwait 60\nrelease lshift\nwait 300\n"
        "hold rshift\nwait 60\nrelease rshift\nwait 300\nhold ctrl\nhold lshift\nwait 60\nrelease lshift\n"
        "release ctrl\nwait 300\n");
    EXPECT_EQ(WaitForCells(lowered, 2s), "");
}

TEST_F(WindowHost, FocusLostClearsAHeldShift) {
    Start();
    WaitForBoard();
    x_->KeyDown(keycode::kShiftLeft);
    std::this_thread::sleep_for(60ms);
    x_->FocusNothing();
    // Still held, but the window no longer hears it: held for a second it
    // would score about seven points.
    std::this_thread::sleep_for(1s);
    x_->KeyUp(keycode::kShiftLeft);
    Cells one_point = BenchCells("wait 6000\nhold lshift\nwait 60\nrelease lshift\nwait 1000\n");
    EXPECT_EQ(WaitForCells(one_point, 2s), "");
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

TEST_F(WindowHost, ClosingTheWindowEndsTheProgramAsCtrlBreakDoes) {
    Start();
    WaitForBoard();
    x_->Close(window_);
    EXPECT_EQ(program_->Wait(5s), std::optional<int>(130));
}

TEST_F(WindowHost, BuzzerSweepsFourTwoMillisecondPulsesForNineteenToTwentySeconds) {
    std::string sound_path = "/tmp/window_host_test_" + std::to_string(getpid()) + ".raw";
    Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound_path}, {"SDL_DISKAUDIODELAY", "0"}});
    WaitForBoard();
    x_->Tap(keycode::kB, 30ms);
    std::this_thread::sleep_for(21s);
    x_->Close(window_);
    program_->Wait(5s);
    std::ifstream file(sound_path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(sound_path.c_str());
    std::vector<int16_t> signal(bytes.size() / 2);
    std::memcpy(signal.data(), bytes.data(), signal.size() * 2);

    auto analysis = window_test::FindPulses(signal, 48000, {1000, 1500, 2000, 2500});
    ASSERT_GT(analysis.pulses.size(), 1000u);
    double seconds = static_cast<double>(analysis.last_sound - analysis.first_sound) / 48000;
    EXPECT_GE(seconds, 19.0);
    EXPECT_LE(seconds, 20.05);
    // Every sweep is 1000, 1500, 2000, 2500 Hz in that order, each pulse 2 ms
    // (96 samples) as the program held it. A pulse is read to a sample or
    // two (its end may fall within a sample), and a pulse the operating
    // system held up in the program itself is as long as it really was: a
    // few in a thousand on a busy machine.
    std::array<double, 4> total{};
    std::array<int, 4> count{};
    size_t out_of_order = 0, off_length = 0;
    for (size_t i = 0; i < analysis.pulses.size(); ++i) {
        const auto& pulse = analysis.pulses[i];
        if (i > 0 && pulse.tone != (analysis.pulses[i - 1].tone + 1) % 4) ++out_of_order;
        if (std::abs(pulse.samples - 96) > 2) ++off_length;
        total[static_cast<size_t>(pulse.tone)] += static_cast<double>(pulse.samples);
        ++count[static_cast<size_t>(pulse.tone)];
    }
    EXPECT_LE(off_length, analysis.pulses.size() / 200) << "of " << analysis.pulses.size();
    EXPECT_EQ(out_of_order, 0u);
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(total[t] / count[t], 96.0, 1.0);
        EXPECT_NEAR(analysis.measured_hz[t], 1193182.0 / (1193182 / (1000 + 500 * static_cast<int>(t))),
                    0.005 * (1000 + 500 * static_cast<double>(t)));
    }
}

}  // namespace
