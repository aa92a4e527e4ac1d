// The window host (SDL2).
//
// Supports:
//  - the 80x25 screen in a Terminus-derived CP437 font baked at six sizes,
//    text from the size that times a whole number best fills the cell,
//    shades, lines and blocks stretched to tile their cells
//  - the 16 PC colours; an MDA's normal, bright, underline and reverse
//  - the cursor's shape and blink, blinking characters
//  - the picture kept at the screen's shape, letterboxed, HiDPI aware
//  - --fullscreen, F11 and Alt+Enter (the host's own keys), --display=N
//  - frames only when the screen changed, at most at the display's rate,
//    only the changed cells drawn
//  - PC/AT keystrokes from key presses, characters from text input (any
//    layout), key repeat, Ctrl+Pause as Ctrl-Break
//  - the shift-state byte from SDL's modifier state, left and right Shift
//    apart; the held keys cleared when the window loses focus
//  - closing the window ends the program as Ctrl-Break does, and so does
//    SIGINT; SIGTERM and SIGHUP end it with 143 and 129, as in the terminal
//    (on Windows: Ctrl-C in its console; the console closed, a log-off);
//    once the board differs from a fresh start's, the first close only
//    says that a second within 5 s ends the game
//  - losing the X display ends it with exit 2, the speaker closed; so does
//    another X client destroying the window
//  - a renderer that fails while the program runs is said once on stderr
//    and given up for the window's own surface; a surface that cannot be
//    drawn for a second ends the program with exit 2; full screen refused
//    is said once and the window stays as it was
//  - --audience[=N]: the board, in the same frame, in a borderless
//    full-screen window on display N that never keeps the keyboard; what
//    the program lays over the board for the operator stays off it;
//    closing it (or another X client destroying it) closes only it; F12
//    (the host's own key) opens it again; a display connected while it
//    shares the operator's display takes it, full screen
//  - the speaker (hosts/common) through SDL audio; without a sound device a
//    note over the operator's picture says at the start that the buzzer is
//    silent (never over the hall's)

#include "hosts/window/window_host.h"

#include <SDL.h>

#include <atomic>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <iostream>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "hosts/common/scoring_keys.h"
#include "hosts/common/screen_copy.h"
#include "hosts/common/screen_note.h"
#include "hosts/common/real_time_host.h"
#include "hosts/window/audience_window.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/sdl_sound_output.h"
#include "hosts/window/text_renderer.h"
#include "hosts/window/window_icon.h"
#include "hosts/window/window_manager.h"
#include "hosts/window/window_platform.h"
#include "hosts/window/window_surface.h"

namespace hosts {

namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

// A VGA blinks the cursor every 8 frames and characters every 16, at 70 Hz.
constexpr nanoseconds kCursorBlinkHalf = 8 * 1'000'000'000ns / 70;
constexpr nanoseconds kCharacterBlinkHalf = 16 * 1'000'000'000ns / 70;
// SDL's wait takes whole milliseconds: it is left this early, and the rest
// of the wait slept precisely.
constexpr nanoseconds kSdlWaitMargin = 1ms;
// How long the window's surface may fail to be drawn (a resize replaces it)
// before the program ends rather than show a picture that no longer moves.
constexpr nanoseconds kLongestDrawingFailure = 1s;
// The last moment before a deadline is spun, so a wait never ends late by a
// sleep's slack. Short waits (the buzzer's 2 ms pulses) are slept too: the
// speaker's changes carry the program's own time, so a late wake-up never
// stretches a pulse, and the buzzer costs no core.
constexpr nanoseconds kSpinBeforeDeadline = 30us;
// SDL's event queue is read at most this often from the program's polls.
constexpr nanoseconds kPumpInterval = 1ms;
// Until the first frame is up, the events the window's showing brings
// (mapped, exposed, focused, its properties: X round trips, most of a
// millisecond) wait for it, read from the program's polls only this often
// so that a program busy before its first frame still hears a close.
constexpr nanoseconds kPumpIntervalBeforeFirstFrame = 100ms;
// How long a first close of the operator's window waits for a second.
constexpr nanoseconds kCloseAgainWithin = 5s;
const std::vector<std::string> kCloseAgainNote = {"Close again within 5 s to end the game:",
                                                  "the scores and the clock will be lost"};
constexpr int kWindowLostExitCode = 2;

// True for a renderer that a GPU runs; false for SDL's software renderer
// and for OpenGL done on the CPU (Mesa's llvmpipe, softpipe, swrast), where
// drawing the whole window each frame would cost a core's time.
bool RendererIsHardware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return false;
    std::string name = info.name ? info.name : "";
    if (name.rfind("opengl", 0) != 0) return true;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return true;
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* gl_renderer = get_string(kGlRenderer);
    std::string which = gl_renderer ? reinterpret_cast<const char*>(gl_renderer) : "";
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
        if (which.find(software) != std::string::npos) return false;
    }
    return true;
}

// The icon the desktop shows for the window, the installed icon's picture
// at twice its size so a window manager need not scale it up.
void SetIcon(SDL_Window* window) {
    constexpr int kScale = 2;
    constexpr int kSide = kWindowIconSize * kScale;
    std::array<uint32_t, kSide * kSide> pixels{};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            pixels[static_cast<size_t>(y * kSide + x)] = WindowIconColour(kWindowIconPicture[static_cast<size_t>(y / kScale)][x / kScale]);
        }
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSide, kSide, 32, kSide * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

constexpr int kNativeWidth = 640;
constexpr int kNativeHeight = 400;

class WindowHost final : public RealTimeHost {
public:
    explicit WindowHost(const HostOptions& options)
        : options_(options) {}
    ~WindowHost() override;

    // Opens SDL's video, the window and its renderer; false with the reason.
    bool Open(std::string& why_not);

    void WaitForInput(nanoseconds deadline) override;
    void PumpInput(console::Keyboard& keyboard) override;
    void Present(const console::TextScreen& screen) override;

private:
    // One input for the keyboard, in the order it came.
    struct Input {
        enum class Kind { Key, ShiftFlags, CtrlBreak, ScoringTap } kind;
        console::Keystroke key;
        uint8_t flags = 0;
    };

    void ReadSdlEvents();
    void HandleEvent(const SDL_Event& event);
    void HandleKeyDown(const SDL_KeyboardEvent& key);
    void HandleAudienceEvent(const SDL_WindowEvent& event);
    void HandleDisplayEvent(const SDL_DisplayEvent& event);
    // The window manager's close of the operator's window (Alt+F4, the
    // title bar): the end, at once on a board as a fresh start shows it or
    // at a second close within kCloseAgainWithin; else a note says so.
    void AskToClose();
    bool LooksLikeAFreshStart() const;
    // Opens the hall's window on `display` (-1: the last), in place of one
    // closed or gone; the keyboard stays with the operator's window.
    void OpenHall(int display);
    bool HallShowing() const { return audience_ && !audience_->Closed(); }
    // Acts on a window another X client destroyed.
    void TakeDestroyedWindows();
    void FlushUnlessText();
    void PushShiftFlags(uint8_t flags);
    void ToggleFullscreen();
    void SetFullscreen(bool on);
    void Layout();
    void DrawFrame(nanoseconds now);
    // Draws through the renderer; the SDL call that failed, or nullptr.
    const char* DrawWithRenderer(PixelRect changed);
    // Draws on the window's surface; false when SDL failed.
    bool DrawOnSurface(PixelRect changed);
    // The renderer failed at `what`: says so once and draws on the window's
    // surface from now on. False when there is no surface either.
    bool FallBackToSurface(const char* what);
    // The surface failed at a frame: said at the first failure; a failure
    // that lasts kLongestDrawingFailure ends the program with exit 2.
    void SurfaceFailed(nanoseconds now);
    // The next moment the picture changes by itself (a blink), or max.
    nanoseconds NextBlinkChange(nanoseconds now) const;
    bool ScreenBlinks() const;
    // True when a blink phase differs from the one last drawn.
    bool BlinkTurned(nanoseconds now) const;
    void SleepUntil(nanoseconds deadline);
    bool FrameDue(nanoseconds now) const { return now >= next_frame_at_ || input_unanswered_; }
    // The picture's cells: the PC's screen with the note, while one stands, over it.
    void Compose(nanoseconds now);
    void InstallSignals();
    // What the first frame need not wait for, started once it is up (or
    // the program first waits): the signals' thread and the speaker, whose
    // threads would slow SDL's start and the frame itself.
    void StartBehindTheFirstFrame();
    // Acts on a signal noted since the last look: ends the program, or
    // queues Ctrl-Break.
    void TakeSignal();

    HostOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // with a renderer; else the window's surface
    bool picture_ready_ = false;
    bool surface_failure_said_ = false;
    bool fullscreen_failure_said_ = false;
    nanoseconds surface_failing_since_{-1};  // -1: the last frame was drawn
    bool video_started_ = false;
    int display_ = 0;
    bool fullscreen_ = false;
    SDL_Rect windowed_{};  // where the window stood before full screen
    uint32_t no_sound_event_ = static_cast<uint32_t>(-1);  // pushed by the speaker's thread
    std::unique_ptr<AudienceWindow> audience_;  // --audience, F12: the hall's copy of the picture
    nanoseconds close_again_until_{-1};          // a first close's note stands until then
    std::unique_ptr<EndingSignals> ending_;
    bool behind_first_frame_started_ = false;
    bool opened_ = false;  // the window has been shown: the program runs in it
    std::atomic<uint32_t> wake_event_{0};

    TextRenderer text_;
    SurfacePicture surface_picture_;  // without a renderer
    SDL_Rect screen_rect_{};  // where the 80x25 picture stands in the output
    nanoseconds frame_period_ = 1'000'000'000ns / 60;
    nanoseconds next_frame_at_{0};
    // Input reached the program since the last frame: what it draws in
    // answer goes out at once, not a frame's pacing later, so a key's
    // effect is seen within a refresh of the key even while the clock's
    // tenths keep the frames paced.
    bool input_unanswered_ = false;
    bool have_screen_ = false;
    bool screen_dirty_ = false;  // a screen not yet drawn
    bool repaint_ = true;        // the whole output must be drawn or sent again
    ScreenCopy pc_;     // as the PC's screen has it
    ScreenCopy hall_;   // the board, as the hall sees it
    ScreenCopy drawn_;  // the PC's, with the note laid over it
    ScreenNote note_;
    bool note_drawn_ = false;
    bool blink_on_ = true, cursor_on_ = true;  // the phases last drawn
    bool blinking_cells_ = false;              // some cell has the blink bit

    std::deque<Input> pending_;
    nanoseconds last_pump_{-1'000'000'000ns};
    uint8_t shift_flags_ = 0;
    bool insert_on_ = false;
    bool drop_next_text_ = false;
    std::optional<console::Keystroke> unless_text_;
    char unless_text_char_ = 0;
};

WindowHost::~WindowHost() {
    EndProgramWhenTheDisplayGoes({});
    CloseSpeaker();
    ending_.reset();
    // Once the window has shown, its end is the program's: the windows go
    // with the process's X connections. Destroying them first could race a
    // wake-up SDL has just sent one of them on its second connection, whose
    // error SDL reads only as it closes that connection, past the handler
    // that forgives it. A window another client destroyed is left as it is
    // too: SDL would only ask X about what is no longer there. Only a host
    // that never opened (the terminal may take over) gives SDL's video back.
    if (opened_) {
        if (audience_) audience_->LeaveToTheProcessEnd();
    } else {
        audience_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) {
            StopWatching(window_);
            SDL_DestroyWindow(window_);
        }
        if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void WindowHost::InstallSignals() {
    // The host's own take on them, noted and handed to the program's thread
    // through SDL's event queue.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ending_ = std::make_unique<EndingSignals>([this] {
        SDL_Event wake{};
        wake.type = wake_event_;
        if (wake.type != 0) SDL_PushEvent(&wake);
    });
}

void WindowHost::TakeSignal() {
    const int taken = ending_ ? ending_->Take() : 0;
    if (taken == 0) return;
    if (taken == EndingSignals::kCtrlBreak) {
        pending_.push_back({Input::Kind::CtrlBreak, {}, 0});
        return;
    }
    throw console::ProgramTermination{taken};
}

bool WindowHost::Open(std::string& why_not) {
    // The program's thread sleeps to its deadlines to the microsecond.
    SharpenSleeps();
    InstallSignals();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why_not = std::string("no display opens (") + SDL_GetError() + ")";
        return false;
    }
    video_started_ = true;
    ForgiveEventsSentToClosedWindows();
    // A window destroyed by another client is learned from X's own event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Every close of the operator's window comes as its window event, the
    // hall's window open or not, so that a first close can be only a warning.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    const uint32_t wake_event = SDL_RegisterEvents(1);
    if (wake_event != static_cast<uint32_t>(-1)) wake_event_ = wake_event;
    // SDL falls back to its invisible drivers when nothing else opens; they
    // count as a display only when asked for by name (as tests do).
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        why_not = "no display opens";
        return false;
    }
    int displays = SDL_GetNumVideoDisplays();
    if (displays < 1) {
        why_not = std::string("no display opens (") + SDL_GetError() + ")";
        return false;
    }
    int display = options_.display;
    if (display < 0 || display >= displays) {
        std::cerr << "scoreboard: there is no display " << display << " (there are " << displays
                  << "); showing on display 0\n";
        display = 0;
    }
    // The window opens at the largest whole multiple of the 640x400 picture
    // that leaves room on its display.
    SDL_Rect usable{0, 0, kNativeWidth, kNativeHeight};
    SDL_GetDisplayUsableBounds(display, &usable);
    int scale = std::max(1, std::min(usable.w * 9 / 10 / kNativeWidth, usable.h * 9 / 10 / kNativeHeight));
    display_ = display;
    // Hidden until its way of drawing is chosen: making an OpenGL renderer
    // may replace the window, and only the final one should ever be seen.
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("Scoreboard", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(display), kNativeWidth * scale,
                               kNativeHeight * scale, flags);
    if (!window_) {
        why_not = std::string("no window opens (") + SDL_GetError() + ")";
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kNativeWidth / 4, kNativeHeight / 4);
    SetIcon(window_);
    // A GPU draws the picture for next to nothing. Without one (a software
    // OpenGL such as llvmpipe, or none) the window's own surface is used, so
    // only the cells that changed are copied and sent to the display.
    // No vertical sync: presenting must never hold the program; frames are
    // paced to the display's rate here instead.
    // A renderer asked for by name (SDL_RENDER_DRIVER) is used as it is;
    // none is made where the display cannot have a GPU behind it.
    const bool named_renderer = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
    if (named_renderer || DisplayMayHaveGpu(window_)) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    }
    if (renderer_ && !named_renderer && !RendererIsHardware(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    // SDL would back the window's surface with the same CPU-run OpenGL.
    if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!renderer_ && !SDL_GetWindowSurface(window_)) {
        why_not = std::string("nothing can draw into the window (") + SDL_GetError() + ")";
        return false;
    }
    // The window is the final one now (an OpenGL renderer replaces the
    // first with one of its own kind).
    WatchForDestruction(window_);
    SDL_ShowWindow(window_);
    if (options_.fullscreen) SetFullscreen(true);
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        frame_period_ = 1'000'000'000ns / mode.refresh_rate;
    }
    // Commands come from key presses; characters from text input.
    SDL_StartTextInput();
    Layout();
    if (options_.audience) OpenHall(options_.audience_display);
    no_sound_event_ = SDL_RegisterEvents(1);
    EndProgramWhenTheDisplayGoes([this] { CloseSpeaker(); });
    opened_ = true;
    last_pump_ = Now();
    return true;
}

void WindowHost::StartBehindTheFirstFrame() {
    if (behind_first_frame_started_) return;
    behind_first_frame_started_ = true;
    ending_->Watch();
    // The pointer hidden over the board: Xlib looks for a cursor theme's
    // files to make the empty cursor, a few milliseconds' worth.
    SDL_ShowCursor(SDL_DISABLE);
    // SDL's audio starts on the speaker's thread, so the first frame never
    // waits for it. Whether a device opens is found out there at the start,
    // so that the operator reads that the buzzer is silent before the game,
    // not at its first buzzer; the word comes back as an event. The program
    // makes no sound before its first frame: it draws its title panel first.
    OpenSpeaker(
        options_.mute, std::make_unique<SdlSoundOutput>(),
        [this](const std::string& line) {
            hosts::Speaker::SayOnStandardError(line);
            if (no_sound_event_ == static_cast<uint32_t>(-1)) return;
            SDL_Event event{};
            event.type = no_sound_event_;
            SDL_PushEvent(&event);
        },
        hosts::Speaker::FirstTry::AtTheStart);
}

void WindowHost::Layout() {
    int width = 0, height = 0;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface) {
            width = surface->w;
            height = surface->h;
        }
    }
    CellSize cells = FitCells(width, height);
    if (!picture_ready_ || cells.width != text_.Cells().width || cells.height != text_.Cells().height) {
        text_.Resize(cells);
        picture_ready_ = true;
        if (renderer_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         text_.Width(), text_.Height());
            // Without a surface to fall back on, the next frame ends the program.
            if (!texture_ && FallBackToSurface("SDL_CreateTexture")) return;
        }
    }
    screen_rect_ = {(width - text_.Width()) / 2, (height - text_.Height()) / 2, text_.Width(), text_.Height()};
    surface_picture_.Replaced();
    repaint_ = true;
}

void WindowHost::Present(const console::TextScreen& screen) {
    pc_.CopyFrom(screen);
    hall_.CopyFrom(screen.ForHall());
    have_screen_ = true;
    nanoseconds now = Now();
    Compose(now);
    if (FrameDue(now)) DrawFrame(now);
    StartBehindTheFirstFrame();
}

void WindowHost::Compose(nanoseconds now) {
    drawn_ = pc_;
    note_drawn_ = note_.Standing(now);
    if (note_drawn_) LayNoteOver(drawn_.cells, note_.Lines());
    screen_dirty_ = true;
    blinking_cells_ = false;
    for (int i = 1; i < console::TextScreen::kBytes; i += 2) blinking_cells_ |= (drawn_.cells[static_cast<size_t>(i)] & 0x80) != 0;
}

bool WindowHost::ScreenBlinks() const { return have_screen_ && (drawn_.shown.cursor_visible || blinking_cells_); }

bool WindowHost::BlinkTurned(nanoseconds now) const {
    if (!ScreenBlinks()) return false;
    return ((now / kCharacterBlinkHalf) % 2 == 0) != blink_on_ || ((now / kCursorBlinkHalf) % 2 == 0) != cursor_on_;
}

nanoseconds WindowHost::NextBlinkChange(nanoseconds now) const {
    if (!ScreenBlinks()) return nanoseconds::max();
    nanoseconds half = drawn_.shown.cursor_visible ? kCursorBlinkHalf : kCharacterBlinkHalf;
    return (now / half + 1) * half;
}

void WindowHost::DrawFrame(nanoseconds now) {
    if (!have_screen_) return;
    blink_on_ = (now / kCharacterBlinkHalf) % 2 == 0;
    cursor_on_ = (now / kCursorBlinkHalf) % 2 == 0;
    const PixelRect changed = text_.Take(drawn_.View(), blink_on_, cursor_on_);
    screen_dirty_ = false;
    input_unanswered_ = false;
    // The hall sees the board in the same frame, without the operator's
    // notes and dialogs; a window that cannot be drawn is closed, the
    // operator's goes on.
    if (audience_ && !audience_->Draw(hall_.View(), blink_on_, cursor_on_)) {
        std::cerr << "scoreboard: the audience's window cannot be drawn (" << SDL_GetError() << "); closing it\n";
        audience_->Close();
    }
    if (changed.Empty() && !repaint_) return;
    if (renderer_) {
        if (const char* failed = DrawWithRenderer(changed)) FallBackToSurface(failed);
    }
    if (!renderer_) {
        if (!DrawOnSurface(changed)) {
            SurfaceFailed(now);
            next_frame_at_ = now + frame_period_;
            return;  // repaint_ stays: the next frame sends the whole window
        }
        surface_failing_since_ = nanoseconds{-1};
    }
    repaint_ = false;
    next_frame_at_ = now + frame_period_;
}

const char* WindowHost::DrawWithRenderer(PixelRect changed) {
    if (!changed.Empty()) {
        // The cells are drawn into the texture's own pixels; what SDL gives
        // to write may hold nothing of the last frame, so every cell within
        // the changed rectangle is drawn.
        SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return "SDL_LockTexture";
        text_.DrawWithin({static_cast<uint8_t*>(pixels), pitch, changed.x, changed.y, 0}, changed);
        SDL_UnlockTexture(texture_);
    }
    if (SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer_) != 0) {
        return "SDL_RenderClear";
    }
    if (SDL_RenderCopy(renderer_, texture_, nullptr, &screen_rect_) != 0) return "SDL_RenderCopy";
    SDL_RenderPresent(renderer_);
    return nullptr;
}

bool WindowHost::FallBackToSurface(const char* what) {
    std::cerr << "scoreboard: the window's renderer fails at " << what << " (" << SDL_GetError()
              << "); drawing on the window's own surface instead\n";
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window_)) return false;
    Layout();
    return true;
}

void WindowHost::SurfaceFailed(nanoseconds now) {
    if (!surface_failure_said_) {
        std::cerr << "scoreboard: the window cannot be drawn (" << SDL_GetError() << ")\n";
        surface_failure_said_ = true;
    }
    if (surface_failing_since_ < nanoseconds{0}) surface_failing_since_ = now;
    if (now - surface_failing_since_ < kLongestDrawingFailure) return;
    std::cerr << "scoreboard: the window has not been drawn for a second; ending\n";
    throw console::ProgramTermination{2};
}

bool WindowHost::DrawOnSurface(PixelRect changed) {
    return surface_picture_.Draw(window_, text_, screen_rect_, changed, repaint_);
}

void WindowHost::SleepUntil(nanoseconds deadline) {
    nanoseconds now = Now();
    if (deadline - now > kSpinBeforeDeadline) {
        SleepFor(deadline - now - kSpinBeforeDeadline);
    }
    while (Now() < deadline) {
    }
}

void WindowHost::WaitForInput(nanoseconds deadline) {
    StartBehindTheFirstFrame();
    for (;;) {
        TakeSignal();
        if (!pending_.empty()) return;
        nanoseconds now = Now();
        if (note_drawn_ && have_screen_ && !note_.Standing(now)) Compose(now);
        if ((screen_dirty_ || repaint_ || BlinkTurned(now)) && FrameDue(now)) DrawFrame(now);
        if (now >= deadline) return;
        nanoseconds wake = deadline;
        if (screen_dirty_ || repaint_) wake = std::min(wake, FrameDue(now) ? now : next_frame_at_);
        wake = std::min(wake, NextBlinkChange(now));
        wake = std::min(wake, note_.Until());
        if (wake - now > kSdlWaitMargin + 1ms) {
            auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now - kSdlWaitMargin);
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(wait_ms.count())) == 1) {
                HandleEvent(event);
                ReadSdlEvents();
            }
        } else {
            SleepUntil(wake);
            ReadSdlEvents();
            // Past a frame or blink moment the loop draws; past the deadline it returns.
            if (Now() >= deadline || !pending_.empty()) {
                now = Now();
                if ((screen_dirty_ || repaint_) && FrameDue(now)) DrawFrame(now);
                return;
            }
        }
    }
}

void WindowHost::PumpInput(console::Keyboard& keyboard) {
    nanoseconds now = Now();
    if (now - last_pump_ >= (behind_first_frame_started_ ? kPumpInterval : kPumpIntervalBeforeFirstFrame)) {
        last_pump_ = now;
        ReadSdlEvents();
        // A window uncovered or resized while the program is busy is drawn
        // again here, not only when it next waits.
        if (repaint_ && now >= next_frame_at_) DrawFrame(now);
    }
    if (!pending_.empty()) input_unanswered_ = true;
    while (!pending_.empty()) {
        const Input& input = pending_.front();
        switch (input.kind) {
        case Input::Kind::Key: keyboard.Push(input.key); break;
        case Input::Kind::ShiftFlags: keyboard.SetShiftFlags(input.flags); break;
        case Input::Kind::CtrlBreak: keyboard.PressCtrlBreak(); break;
        case Input::Kind::ScoringTap: keyboard.TapShift(input.flags); break;
        }
        pending_.pop_front();
    }
}

void WindowHost::ReadSdlEvents() {
    TakeSignal();
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) HandleEvent(event);
    FlushUnlessText();
}

void WindowHost::PushShiftFlags(uint8_t flags) {
    if (flags == shift_flags_) return;
    shift_flags_ = flags;
    pending_.push_back({Input::Kind::ShiftFlags, {}, flags});
}

void WindowHost::FlushUnlessText() {
    if (!unless_text_) return;
    pending_.push_back({Input::Kind::Key, *unless_text_, 0});
    unless_text_.reset();
}

void WindowHost::ToggleFullscreen() { SetFullscreen(!fullscreen_); }

void WindowHost::SetFullscreen(bool on) {
    if (on == fullscreen_) return;
    fullscreen_ = on;
    if (WindowManagerPresent(window_)) {
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            if (!fullscreen_failure_said_) {
                std::cerr << "scoreboard: the window cannot " << (on ? "go to" : "leave") << " full screen ("
                          << SDL_GetError() << ")\n";
                fullscreen_failure_said_ = true;
            }
            fullscreen_ = !on;
            return;
        }
    } else if (on) {
        // With no window manager the window itself covers its display.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(display_, &bounds);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    Layout();
}

void WindowHost::HandleKeyDown(const SDL_KeyboardEvent& key) {
    FlushUnlessText();
    drop_next_text_ = false;
    KeyDownMeaning meaning = MeaningOfKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
    // A scoring key, pressed or repeating, is one tap of its Shift, the same
    // in every host; it never reaches the program as a key.
    if (const uint8_t shift = meaning.key ? ScoringShiftOf(*meaning.key) : 0) {
        pending_.push_back({Input::Kind::ScoringTap, {}, shift});
        drop_next_text_ = true;
        return;
    }
    if (meaning.toggle_insert) {
        insert_on_ = !insert_on_;
        PushShiftFlags(ShiftFlagsOf(key.keysym.mod, insert_on_));
    }
    if (meaning.ctrl_break) {
        pending_.push_back({Input::Kind::CtrlBreak, {}, 0});
        drop_next_text_ = true;
    } else if (meaning.toggle_fullscreen) {
        if (key.repeat == 0) ToggleFullscreen();
        drop_next_text_ = true;
    } else if (meaning.open_hall) {
        if (key.repeat == 0 && !HallShowing()) OpenHall(options_.audience_display);
        drop_next_text_ = true;
    } else if (meaning.key) {
        pending_.push_back({Input::Kind::Key, *meaning.key, 0});
        drop_next_text_ = true;
    } else if (meaning.unless_text) {
        unless_text_ = meaning.unless_text;
        unless_text_char_ = meaning.unless_text_char;
    }
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Asked to quit other than by closing the window: as Ctrl-Break.
        pending_.push_back({Input::Kind::CtrlBreak, {}, 0});
        break;
    case SDL_SYSWMEVENT:
        NoteSystemEvent(*event.syswm.msg);
        TakeDestroyedWindows();
        break;
    case SDL_DISPLAYEVENT: HandleDisplayEvent(event.display); break;
    case SDL_KEYDOWN:
        PushShiftFlags(ShiftFlagsOf(event.key.keysym.mod, insert_on_));
        HandleKeyDown(event.key);
        break;
    case SDL_KEYUP:
        PushShiftFlags(ShiftFlagsOf(event.key.keysym.mod, insert_on_));
        break;
    case SDL_TEXTINPUT: {
        std::string_view text(event.text.text);
        if (unless_text_) {
            // Right Alt gave another character: it is AltGr here, and the
            // text is what was meant; the same letter means Alt.
            bool same = text.size() == 1 && (text[0] == unless_text_char_ ||
                                              text[0] == static_cast<char>(unless_text_char_ - 'a' + 'A'));
            if (same) {
                FlushUnlessText();
                break;
            }
            unless_text_.reset();
        } else if (drop_next_text_) {
            drop_next_text_ = false;
            break;
        }
        for (console::Keystroke key : KeystrokesOfText(text)) pending_.push_back({Input::Kind::Key, key, 0});
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // A click on the hall's window hands the keyboard back at once.
        if (audience_ && event.button.windowID == audience_->Id()) SDL_SetWindowInputFocus(window_);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != SDL_GetWindowID(window_)) {
            // The hall's, or one of a hall's window since closed.
            if (audience_ && event.window.windowID == audience_->Id()) HandleAudienceEvent(event.window);
            break;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The locks (and keys held on arrival) as the keyboard has them now.
            PushShiftFlags(ShiftFlagsOf(static_cast<uint16_t>(SDL_GetModState()), insert_on_));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A release missed while away must never score: the held keys
            // are let go; the locks stay as they are.
            PushShiftFlags(static_cast<uint8_t>(shift_flags_ & ~(console::shift_bit::kLeftShift |
                                                                 console::shift_bit::kRightShift |
                                                                 console::shift_bit::kCtrl |
                                                                 console::shift_bit::kAlt)));
            break;
        case SDL_WINDOWEVENT_CLOSE: AskToClose(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: Layout(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: repaint_ = true; break;
        default: break;
        }
        break;
    default:
        if (event.type == no_sound_event_) {
            note_.Show({"no sound device: the buzzer is silent"}, Now());
            if (have_screen_) Compose(Now());
        }
        break;
    }
}

void WindowHost::AskToClose() {
    const nanoseconds now = Now();
    if (now < close_again_until_ || LooksLikeAFreshStart()) {
        // The end, as Ctrl-Break gives it.
        pending_.push_back({Input::Kind::CtrlBreak, {}, 0});
        return;
    }
    close_again_until_ = now + kCloseAgainWithin;
    // On the operator's window alone: the hall's shows the PC's own screen.
    note_.Show(kCloseAgainNote, now, kCloseAgainWithin);
    if (have_screen_) Compose(now);
}

bool WindowHost::LooksLikeAFreshStart() const {
    if (!have_screen_) return true;
    // The board as the hall sees it: a help sheet or a dialog over a board
    // as it started loses nothing either.
    return std::any_of(options_.fresh_start_screens.begin(), options_.fresh_start_screens.end(),
                       [this](const auto& fresh) { return fresh == hall_.cells; });
}

void WindowHost::OpenHall(int display) {
    // The one it replaces goes first; events SDL still holds for it are
    // known by its id as no longer the hall's, nor the operator's.
    audience_.reset();
    std::string no_audience;
    audience_ = AudienceWindow::Open(display, SDL_GetWindowDisplayIndex(window_), no_audience);
    if (!audience_) {
        std::cerr << "scoreboard: " << no_audience << "; the operator's window goes on alone\n";
        return;
    }
    screen_dirty_ = true;
    // The keyboard stays with the operator's window.
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
}

void WindowHost::HandleDisplayEvent(const SDL_DisplayEvent& event) {
    if (event.event != SDL_DISPLAYEVENT_CONNECTED || !HallShowing()) return;
    // A projector plugged in for the hall: the hall's window, sharing the
    // operator's display until then, moves to it, full screen.
    const int hall_display = SDL_GetWindowDisplayIndex(audience_->Window());
    const int operator_display = SDL_GetWindowDisplayIndex(window_);
    const int connected = static_cast<int>(event.display);
    if (hall_display != operator_display || connected == operator_display) return;
    OpenHall(connected);
}

void WindowHost::TakeDestroyedWindows() {
    if (audience_ && WentAway(audience_->Window())) {
        // As the hall closing it: the game goes on, on the operator's window.
        audience_.reset();
    }
    if (WentAway(window_)) {
        std::cerr << "scoreboard: the window went away\n";
        throw console::ProgramTermination{kWindowLostExitCode};
    }
}

void WindowHost::HandleAudienceEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // It only shows: the keys belong to the operator's window, whose
        // focus alone says whether held keys are still held.
        SDL_SetWindowInputFocus(window_);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing it closes only it.
        audience_->Close();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: audience_->Layout(); break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: audience_->MarkRepaint(); break;
    default: break;
    }
    screen_dirty_ = true;
}

}  // namespace

std::unique_ptr<console::Host> CreateWindowHost(const HostOptions& options, std::string& why_not) {
    auto host = std::make_unique<WindowHost>(options);
    if (!host->Open(why_not)) return nullptr;
    return host;
}

}  // namespace hosts
