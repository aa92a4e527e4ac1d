#include "support/x11/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace support {

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// A window that went away between two requests is no failure of the test's own.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// An Xorg configuration for the dummy driver: a virtual screen with room
// for outputs beside the first, which starts at width x height.
std::string DummyConfig(int width, int height) {
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    return "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
           "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\n"
           "  Option \"PreferredMode\" \"" + mode + "\"\nEndSection\n"
           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
           "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Modes \"" + mode + "\"\n"
           "    Virtual 4096 2048\n  EndSubSection\nEndSection\n";
}

// One channel of a TrueColor visual's pixels as its byte of 0xRRGGBB holds
// it (`at`: the byte's lowest bit): its top eight bits, at the byte's top.
class ChannelBits {
public:
    ChannelBits(unsigned long mask, int at) : mask_(mask), at_(at) {
        for (; mask != 0 && (mask & 1) == 0; mask >>= 1) ++shift_;
        for (; mask & 1; mask >>= 1) ++bits_;
    }
    uint32_t Of(unsigned long pixel) const {
        const auto value = static_cast<uint32_t>((pixel & mask_) >> shift_);
        return (bits_ >= 8 ? value >> (bits_ - 8) : value << (8 - bits_)) << at_;
    }
    uint32_t Kept() const { return (bits_ >= 8 ? 0xFFu : (0xFFu << (8 - bits_)) & 0xFFu) << at_; }

private:
    unsigned long mask_;
    int at_;
    int shift_ = 0, bits_ = 0;
};

}  // namespace

XSession::XSession(int width, int height, Server server, int depth) {
    if (server == Server::XorgDummy) {
        char dir[] = "/tmp/x_session_XXXXXX";
        if (!mkdtemp(dir)) return;
        config_dir_ = dir;
        std::ofstream(config_dir_ + "/xorg.conf") << DummyConfig(width, height);
        mkdir((config_dir_ + "/conf.d").c_str(), 0700);
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        if (server == Server::XorgDummy) {
            const std::string config = config_dir_ + "/xorg.conf", conf_d = config_dir_ + "/conf.d",
                              log = config_dir_ + "/xorg.log";
            execlp("Xorg", "Xorg", "-displayfd", fd.c_str(), "-config", config.c_str(), "-configdir", conf_d.c_str(),
                   "-logfile", log.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it is ready for clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    number_ = std::atoi(number.c_str());
    display_ = XOpenDisplay(DisplayName().c_str());
    XSetErrorHandler(&IgnoreXError);
}

XSession::~XSession() {
    if (display_) XCloseDisplay(Dpy(display_));
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    if (!config_dir_.empty()) {
        for (const char* name : {"/xorg.conf", "/xorg.log", "/xorg.log.old"}) std::remove((config_dir_ + name).c_str());
        rmdir((config_dir_ + "/conf.d").c_str());
        rmdir(config_dir_.c_str());
    }
}

bool XSession::ConnectOutput(const std::string& name, int width, int height) {
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    const std::vector<std::vector<std::string>> steps = {
        {"xrandr", "--display", DisplayName(), "--addmode", name, mode},
        {"xrandr", "--display", DisplayName(), "--output", name, "--mode", mode, "--right-of", "DUMMY0"},
        // The dummy driver says the output is connected only once the
        // outputs are probed, as a display plugged in has them probed.
        {"xrandr", "--display", DisplayName()}};
    for (const auto& step : steps) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<char*> argv;
            for (const std::string& word : step) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    }
    return true;
}

void XSession::Sync() { XSync(Dpy(display_), False); }

std::optional<unsigned long> XSession::FindWindow(const std::string& name, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    Display* d = Dpy(display_);
    do {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                char* window_name = nullptr;
                XWindowAttributes attributes;
                if (XFetchName(d, children[i], &window_name) && window_name) {
                    bool match = name == window_name;
                    XFree(window_name);
                    if (match && XGetWindowAttributes(d, children[i], &attributes) &&
                        attributes.map_state == IsViewable) {
                        Window found = children[i];
                        XFree(children);
                        return found;
                    }
                }
            }
            if (children) XFree(children);
        }
        // A look without a timeout is one look: a caller polling for the
        // window's first moment must not be held a whole pause.
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

void XSession::WaitGone(const std::string& name, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (FindWindow(name, std::chrono::milliseconds(0)) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Geometry XSession::GeometryOf(unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(Dpy(display_), window, &attributes)) return {};
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

int XSession::DepthOf(unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(Dpy(display_), window, &attributes)) return 0;
    return attributes.depth;
}

Screenshot XSession::IconOf(unsigned long window) {
    Display* d = Dpy(display_);
    Screenshot icon;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom net_wm_icon = XInternAtom(d, "_NET_WM_ICON", False);
    if (XGetWindowProperty(d, window, net_wm_icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success || !data) {
        return icon;
    }
    // 32-bit items come as longs: width, height, then ARGB pixels row by row.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    if (format == 32 && count >= 2 && count >= 2 + items[0] * items[1]) {
        icon.width = static_cast<int>(items[0]);
        icon.height = static_cast<int>(items[1]);
        for (unsigned long i = 0; i < items[0] * items[1]; ++i) icon.pixels.push_back(static_cast<uint32_t>(items[2 + i]));
    }
    XFree(data);
    return icon;
}

std::string XSession::ClassOf(unsigned long window) {
    XClassHint hint{};
    if (!XGetClassHint(Dpy(display_), window, &hint)) return {};
    std::string name = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

Screenshot XSession::Capture() {
    Display* d = Dpy(display_);
    XWindowAttributes root;
    XGetWindowAttributes(d, DefaultRootWindow(d), &root);
    return CaptureRegion(0, 0, root.width, root.height);
}

Screenshot XSession::CaptureRegion(int x, int y, int width, int height) {
    Display* d = Dpy(display_);
    Sync();
    Screenshot shot;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<size_t>(width * height));
    // Each channel's bits of the visual's pixel, at the top of its byte,
    // where they are not already 0xRRGGBB (a screen of 24 bits).
    const ChannelBits red(image->red_mask, 16), green(image->green_mask, 8), blue(image->blue_mask, 0);
    const bool as_is = (image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF) ||
                       (image->red_mask | image->green_mask | image->blue_mask) == 0;
    if (!as_is) shot.kept_bits = red.Kept() | green.Kept() | blue.Kept();
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            shot.pixels[static_cast<size_t>(row * width + column)] =
                as_is ? static_cast<uint32_t>(pixel & 0xFFFFFF) : red.Of(pixel) | green.Of(pixel) | blue.Of(pixel);
        }
    }
    XDestroyImage(image);
    return shot;
}

uint32_t XSession::CapturePixel(int x, int y) {
    auto shot = CaptureRegion(x, y, 1, 1);
    return shot.pixels.empty() ? 0 : shot.pixels[0];
}

void XSession::Focus(unsigned long window) {
    XSetInputFocus(Dpy(display_), window, RevertToParent, CurrentTime);
    Sync();
}

void XSession::FocusNothing() {
    XSetInputFocus(Dpy(display_), None, RevertToNone, CurrentTime);
    Sync();
}

void XSession::KeyDown(int code) {
    XTestFakeKeyEvent(Dpy(display_), static_cast<unsigned>(code), True, CurrentTime);
    Sync();
}

void XSession::KeyUp(int code) {
    XTestFakeKeyEvent(Dpy(display_), static_cast<unsigned>(code), False, CurrentTime);
    Sync();
}

void XSession::Tap(int code, std::chrono::milliseconds held) {
    KeyDown(code);
    std::this_thread::sleep_for(held);
    KeyUp(code);
}

void XSession::Click(int x, int y) {
    Display* d = Dpy(display_);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    Sync();
}

unsigned long XSession::FocusedWindow() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(Dpy(display_), &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

void XSession::Move(unsigned long window, int x, int y) {
    XMoveWindow(Dpy(display_), window, x, y);
    Sync();
}

void XSession::KillServer() {
    // The session's own connection goes first, so Xlib never sees it die.
    if (display_) XCloseDisplay(Dpy(display_));
    display_ = nullptr;
    if (server_ > 0) {
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
    }
    server_ = -1;
}

void XSession::Destroy(unsigned long window) {
    XDestroyWindow(Dpy(display_), window);
    Sync();
}

void XSession::Close(unsigned long window) {
    Display* d = Dpy(display_);
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    Sync();
}

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& output_path) {
    pid_ = fork();
    if (pid_ == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
}

Child::~Child() {
    if (pid_ > 0 && !exit_code_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
    if (exit_code_) return exit_code_;
    auto end = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            killed_by_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

}  // namespace support
