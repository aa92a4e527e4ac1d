#pragma once

// A private X server (Xvfb) for tests of the window host, with what a
// person does to a window: look at it, press keys (XTest, by raw keycode),
// move the focus and close it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    // The bits of 0xRRGGBB the screen keeps: fewer on a screen of fewer
    // than 24 bits a pixel, whose pixels are each channel's top bits.
    uint32_t kept_bits = 0xFFFFFF;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // The pixel is the colour 0xRRGGBB as this screen can hold it.
    bool Shows(int x, int y, uint32_t rgb) const { return At(x, y) == (rgb & kept_bits); }
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// US keycodes of the X server's default map.
namespace keycode {
constexpr int kShiftLeft = 50;
constexpr int kShiftRight = 62;
constexpr int kInsert = 118;
constexpr int kPageDown = 117;
constexpr int kControlLeft = 37;
constexpr int kAltLeft = 64;
constexpr int kEscape = 9;
constexpr int kF1 = 67;
constexpr int kF4 = 70;
constexpr int kF11 = 95;
constexpr int kF12 = 96;
constexpr int kMinus = 20;
constexpr int kC = 54;
constexpr int kEnter = 36;
constexpr int kB = 56;
constexpr int kSpace = 65;
constexpr int kQ = 24;
constexpr int kZ = 52;
}  // namespace keycode

class XSession {
public:
    enum class Server {
        Xvfb,
        // Xorg's dummy driver: one output of width x height connected, and
        // more that ConnectOutput connects while the session runs, as a
        // projector plugged in. Xorg takes its -config only from root.
        XorgDummy,
    };
    // Starts the server on a free display with one screen of width x height,
    // `depth` bits a pixel (Xvfb's; Xorg's dummy is 24).
    XSession(int width, int height, Server server = Server::Xvfb, int depth = 24);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Ok() const { return display_ != nullptr; }
    // Appended, as GCC 12 warns falsely (-Wrestrict) on ":" + string.
    std::string DisplayName() const { return std::string(":").append(std::to_string(number_)); }

    // The top-level window whose name is `name`, waiting up to `timeout`.
    std::optional<unsigned long> FindWindow(const std::string& name, std::chrono::milliseconds timeout);
    // Waits until no window of that name is shown.
    void WaitGone(const std::string& name, std::chrono::milliseconds timeout);
    Geometry GeometryOf(unsigned long window);
    // The bits a pixel of the window's visual holds.
    int DepthOf(unsigned long window);
    // The window's first icon (_NET_WM_ICON), its pixels 0xAARRGGBB; empty when it has none.
    Screenshot IconOf(unsigned long window);
    // The window's class (WM_CLASS's second string), by which a desktop
    // knows its program's entry and icon; empty when it has none.
    std::string ClassOf(unsigned long window);
    Screenshot Capture();
    Screenshot CaptureRegion(int x, int y, int width, int height);
    uint32_t CapturePixel(int x, int y);
    void Focus(unsigned long window);
    void FocusNothing();
    void KeyDown(int code);
    void KeyUp(int code);
    void Tap(int code, std::chrono::milliseconds held);
    // Clicks the left button at a point of the screen.
    void Click(int x, int y);
    // The window that has the keyboard focus (0 for none).
    unsigned long FocusedWindow();
    // Moves a top-level window, as a person drags it.
    void Move(unsigned long window, int x, int y);
    // Asks the window to close, as a window manager's close button does.
    void Close(unsigned long window);
    // Destroys the window from this client, as `xdotool windowclose` does.
    void Destroy(unsigned long window);
    // Kills the X server, as a crash or a lost session would end it.
    void KillServer();
    // Xorg's dummy driver: connects its output `name` (DUMMY1, ...) at width x
    // height to the right of the first, as plugging in a display does; false
    // when xrandr could not.
    bool ConnectOutput(const std::string& name, int width, int height);

private:
    void Sync();
    pid_t server_ = -1;
    int number_ = -1;
    std::string config_dir_;  // Xorg's configuration and log
    void* display_ = nullptr;  // Display*
};

// A program started with extra environment, ended at destruction if still running.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& output_path = "/dev/null");
    ~Child();
    // The exit code once it has ended within `timeout`, else nothing; 128 +
    // the signal's number for a program a signal killed.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Once it has ended: the signal that killed it, 0 when it exited itself.
    int KilledBy() const { return killed_by_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    int killed_by_ = 0;
};

}  // namespace support
