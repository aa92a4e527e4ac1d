#include "terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>


#include "console/keyboard.h"
#include "hosts/common/screen_note.h"
#include "hosts/common/real_time_host.h"
#include "hosts/common/screen_copy.h"
#include "hosts/common/scoring_keys.h"
#include "hosts/terminal/alsa_sound_output.h"
#include "hosts/terminal/terminal_environment.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_render.h"
#include "hosts/terminal/terminal_signals.h"

namespace hosts {

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

constexpr nanoseconds kFrameInterval = 1'000'000'000ns / 60;
// An Esc with nothing after it for this long is the Esc key, not the start
// of a sequence: long enough for a sequence split on a slow link, short
// enough not to be felt.
constexpr nanoseconds kEscapeTimeout = 30ms;
// How often a busy program's polls look at the terminal, counted from the
// end of the last read: whatever a flood of input costs to decode, the
// program has this long between reads to take keys and read the clock.
constexpr nanoseconds kReadInterval = 1ms;
// The most input taken in one read: a flood (a paste, a stuck key, a
// terminal gone mad) is taken a piece per pass, so it can never hold the
// program, and keys beyond what the BIOS buffer holds are dropped there.
constexpr size_t kLongestRead = 4096;
// How long the terminal's answer about the kitty keyboard protocol may take
// before the host takes it for a terminal without one.
constexpr nanoseconds kAnswerTimeout = 1s;
// How long the end waits for a slow terminal to take the last frame.
constexpr nanoseconds kExitFlushLimit = 1s;
constexpr nanoseconds kSuspendFlushLimit = 200ms;
// After the kitty flags are popped, key reports already on their way are
// read and dropped for this long, so that they never reach the shell.
constexpr nanoseconds kLateReportsWait = 30ms;

// Disambiguate (1), event types (2), all keys as escape codes (8) and their
// associated text (16).
constexpr std::string_view kPushKittyFlags = "\x1b[>27u";
constexpr std::string_view kPopKittyFlags = "\x1b[<u";
// The kitty flags query, answered only by terminals that have the protocol,
// then the primary device attributes, which every terminal answers.
constexpr std::string_view kProtocolQuery = "\x1b[?u\x1b[c";
// Focus reports on, autowrap off (a write in the last column must never
// scroll the screen).
constexpr std::string_view kEnterModes = "\x1b[?1004h\x1b[?7l";
constexpr std::string_view kLeaveModes = "\x1b[?1004l\x1b[?7h\x1b[0m";

// The note for the operator where Shift cannot be seen, in words of the
// keys to press instead; in tmux, which passes on no modifier keys and holds
// every Esc for half a second by default, what to set there. A locale that
// is not UTF-8 gets ASCII stand-ins, and is told why. Beside the screen where
// the terminal has rows to spare, else over the rows below the clock's
// digits for its first seconds (ScreenNote).
std::vector<std::string> NoteLines(bool no_shift, bool in_tmux, bool ascii_only) {
    std::vector<std::string> lines;
    if (no_shift) {
        lines.push_back("This terminal does not show Shift: score with Insert/Delete (home)");
        lines.push_back("and Page Up/Page Down (visitors), one point a press.");
        if (in_tmux) lines.push_back("In tmux, set -sg escape-time 10 in ~/.tmux.conf: by default it holds Esc 0.5 s.");
    }
    if (ascii_only) lines.push_back("Not a UTF-8 locale: blocks are drawn as # and frames as + - |.");
    return lines;
}

// One line, so that the title panel left on the terminal moves up by one row
// only.
constexpr std::string_view kNoticeAtExit =
    "scoreboard: no Shift seen here; Ins/Del score for home, PgUp/PgDn for visitors\n";

timespec ToTimespec(nanoseconds duration) {
    if (duration < 0ns) duration = 0ns;
    timespec wake_at{};
    wake_at.tv_sec = static_cast<time_t>(duration.count() / 1'000'000'000);
    wake_at.tv_nsec = static_cast<long>(duration.count() % 1'000'000'000);
    return wake_at;
}

std::string CursorTo(int row1, int column1) {
    return "\x1b[" + std::to_string(row1) + ";" + std::to_string(column1) + "H";
}

class TerminalHost final : public RealTimeHost {
public:
    TerminalHost(const HostOptions& options, const TerminalEnvironment& environment, int in_fd, int out_fd,
                 bool own_out_fd, const termios& saved)
        : options_(options), environment_(environment), in_fd_(in_fd), out_fd_(out_fd), own_out_fd_(own_out_fd),
          saved_(saved) {}

    ~TerminalHost() override;

    // Takes the terminal: raw mode, the signals, the protocol query.
    bool Start(std::string& why_not);

    void WaitForInput(nanoseconds deadline) override;
    void PumpInput(console::Keyboard& keyboard) override;
    void Present(const console::TextScreen& screen) override;

private:
    enum class Protocol { Asking, Kitty, Legacy };

    bool KeyboardHasNews() const { return !keys_.empty() || shift_changed_ || scoring_tap_ != 0; }
    bool CanWrite() const { return !hung_up_ && has_screen_ && pending_out_.empty() && capabilities_.LargeEnough(); }

    // What woke one wait: the input's poll events, the signals' pipe, the
    // output's room.
    struct Woken {
        short input = 0;
        bool signal = false;
        bool output = false;
    };
    // Watches the input and the signals' pipe with one epoll set, made once.
    void MakeWaitSet();
    // One wait until the timeout or an event; -1 and errno as ppoll.
    int WaitOnce(const timespec& timeout, bool output_waits, Woken& woken);
    void HandleSignals();
    void ReadAvailable();
    void Process(std::vector<TerminalEvent>& events);
    void FlushEscapeIfDue(nanoseconds now);
    void BecomeLegacy();
    // Puts the note beside the screen where its lines fit, else over it.
    void PlaceNote(std::vector<std::string> lines);
    void PlaceNote();
    void UpdateSize(bool force);
    void WriteNewest(nanoseconds now);
    // Draws the screen again once a note's time is up.
    void CheckNote(nanoseconds now);
    void Send(std::string_view bytes);
    size_t WriteSome(std::string_view bytes);
    void Drain();
    void FlushBlocking(nanoseconds limit);
    std::string LeaveBytes() const;
    void UpdateRepairBytes();
    void Suspend();
    void Resume(bool push_flags_again);

    const HostOptions options_;
    const TerminalEnvironment environment_;
    const int in_fd_;
    const int out_fd_;
    const bool own_out_fd_;
    const termios saved_;
    termios raw_{};
    bool started_ = false;
    int wait_set_ = -1;  // the epoll set of the idle waits, or -1: ppoll

    // Input.
    TerminalInputDecoder decoder_;
    std::vector<TerminalEvent> decoded_;
    std::vector<TerminalEvent> keys_;  // keystrokes and breaks for the BIOS buffer
    uint8_t scoring_tap_ = 0;          // the Shift the last scoring key stands for
    ModifierState modifiers_;
    bool shift_changed_ = false;
    nanoseconds last_read_{-1h};
    nanoseconds last_input_at_{0};
    Protocol protocol_ = Protocol::Asking;
    nanoseconds asked_at_{0};
    bool flags_pushed_ = false;

    // Output.
    RenderCapabilities capabilities_;
    TerminalPicture shown_;
    ScreenCopy newest_;
    bool has_screen_ = false;
    std::vector<std::string> note_lines_;
    ScreenNote note_;
    bool note_shown_over_ = false;  // the note has stood over the screen
    bool note_drawn_ = false;       // the last frame had the note over it
    bool dirty_ = false;
    bool too_small_shown_ = false;
    bool cursor_shape_used_ = false;
    nanoseconds last_frame_{-1h};
    std::string pending_out_;
    bool hung_up_ = false;

    // The speaker's word about a missing device, said once the terminal is
    // given back: written over the board it would be lost at the next frame.
    std::mutex audio_notice_mutex_;
    std::string audio_notice_;
};

bool TerminalHost::Start(std::string& why_not) {
    // ALSA starts on the speaker's own thread, so the first frame never
    // waits for it.
    OpenSpeaker(options_.mute, std::make_unique<AlsaSoundOutput>(), [this](const std::string& line) {
        std::lock_guard lock(audio_notice_mutex_);
        audio_notice_ = line + "\n";
    });

    // Waits end on their deadline, not up to 50 us later: the speaker's 2 ms
    // pulses are as long as the waits between its changes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    raw_ = saved_;
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_.c_cflag |= CS8;
    // Reads return at once with what there is: the host polls, never blocks
    // in read, and needs no O_NONBLOCK on a descriptor it shares.
    raw_.c_cc[VMIN] = 0;
    raw_.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd_, TCSANOW, &raw_) != 0) {
        why_not = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
        return false;
    }
    if (!terminal_signals::Install(in_fd_, out_fd_, saved_)) {
        tcsetattr(in_fd_, TCSANOW, &saved_);
        why_not = std::string("cannot make a pipe for the terminal's signals: ") + std::strerror(errno);
        return false;
    }
    started_ = true;
    MakeWaitSet();

    capabilities_.truecolor = environment_.truecolor;
    capabilities_.colors256 = environment_.colors256;
    capabilities_.no_color = environment_.no_color;
    capabilities_.ascii_only = !environment_.utf8;
    if (environment_.linux_console) {
        // The Linux console knows neither 90..97 nor the cursor styles.
        capabilities_.bright_with_bold = true;
        capabilities_.cursor_shape = false;
    }
    UpdateRepairBytes();
    UpdateSize(true);
    PlaceNote(NoteLines(false, false, capabilities_.ascii_only));

    std::string hello(kProtocolQuery);
    hello += kEnterModes;
    Send(hello);
    // The first frame goes out at once: the answers come while the program
    // runs, and the one that changes what is drawn (no kitty protocol: the
    // notice line) draws the screen again.
    asked_at_ = Now();
    return true;
}

TerminalHost::~TerminalHost() {
    CloseSpeaker();
    std::string notices;
    {
        std::lock_guard lock(audio_notice_mutex_);
        notices = audio_notice_;
    }
    if (!started_) {
        std::fputs(notices.c_str(), stderr);
        if (own_out_fd_) close(out_fd_);
        return;
    }
    terminal_signals::TakePending();
    if (!hung_up_) {
        FlushBlocking(kExitFlushLimit);
        // The program's last screen stays on the terminal as it is.
        note_.Hide();
        if (note_drawn_) dirty_ = has_screen_;
        if (dirty_ && CanWrite()) WriteNewest(Now());
        std::string leave = LeaveBytes();
        if (!capabilities_.LargeEnough()) {
            leave += "\x1b[H\x1b[2J";
        } else if (!shown_.valid || !shown_.cursor_visible) {
            // The program's own end leaves the cursor on the bottom row; any
            // other end puts it there too, so the shell goes on below.
            leave += CursorTo(capabilities_.OriginRow() + console::TextScreen::kRows, capabilities_.OriginColumn() + 1);
        }
        Send(leave);
        FlushBlocking(kExitFlushLimit);
        if (flags_pushed_) {
            const nanoseconds until = Now() + kLateReportsWait;
            for (nanoseconds now = Now(); now < until; now = Now()) {
                pollfd descriptor{in_fd_, POLLIN, 0};
                timespec timeout = ToTimespec(until - now);
                if (ppoll(&descriptor, 1, &timeout, nullptr) <= 0 || !(descriptor.revents & POLLIN)) break;
                char discard[256];
                if (read(in_fd_, discard, sizeof discard) <= 0) break;
            }
        }
    }
    // TCSANOW: a terminal that takes no more output must not hold the end,
    // and the output modes were never changed.
    tcsetattr(in_fd_, TCSANOW, &saved_);
    if (flags_pushed_) tcflush(in_fd_, TCIFLUSH);
    terminal_signals::Uninstall();
    if (protocol_ != Protocol::Kitty) notices.insert(0, kNoticeAtExit);
    if (!notices.empty() && !hung_up_) {
        // Standard error on this same terminal gets the notices through the
        // host's own descriptor, which a terminal that reads nothing cannot hold.
        struct stat error_stat {};
        struct stat out_stat {};
        if (fstat(STDERR_FILENO, &error_stat) == 0 && fstat(out_fd_, &out_stat) == 0 && isatty(STDERR_FILENO) &&
            error_stat.st_rdev == out_stat.st_rdev) {
            Send(notices);
            FlushBlocking(kExitFlushLimit);
        } else {
            std::fputs(notices.c_str(), stderr);
        }
    }
    if (own_out_fd_) close(out_fd_);
    if (wait_set_ >= 0) close(wait_set_);
}

void TerminalHost::MakeWaitSet() {
    // Each ppoll of the terminal asks its line discipline for input and
    // room, going to sleep and again on waking: at 18.2 idle wakes a second
    // that is much of what a wake costs the kernel beyond the sleep itself.
    // An epoll set asks only when the terminal says something has come.
    wait_set_ = epoll_create1(EPOLL_CLOEXEC);
    if (wait_set_ < 0) return;
    for (const int fd : {in_fd_, terminal_signals::WakeDescriptor()}) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = fd;
        if (epoll_ctl(wait_set_, EPOLL_CTL_ADD, fd, &watch) != 0) {
            close(wait_set_);
            wait_set_ = -1;
            return;
        }
    }
}

int TerminalHost::WaitOnce(const timespec& timeout, bool output_waits, Woken& woken) {
    woken = {};
    // Output waiting for a slow terminal is rare: that wait polls all three.
    if (wait_set_ >= 0 && !output_waits) {
        epoll_event events[2];
        const int ready = epoll_pwait2(wait_set_, events, 2, &timeout, nullptr);
        if (ready < 0 && errno != EINTR) {
            // A kernel before 5.11 (ENOSYS), or a sandbox that refuses the
            // call: ppoll from now on, rather than a wait that never waits.
            close(wait_set_);
            wait_set_ = -1;
            return WaitOnce(timeout, output_waits, woken);
        }
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.fd == in_fd_) {
                woken.input = static_cast<short>(((events[i].events & EPOLLIN) ? POLLIN : 0) |
                                                 ((events[i].events & EPOLLHUP) ? POLLHUP : 0) |
                                                 ((events[i].events & EPOLLERR) ? POLLERR : 0));
            } else {
                woken.signal = true;
            }
        }
        return ready;
    }
    // The output is looked at only while bytes wait for it: a descriptor
    // of -1 costs the kernel nothing.
    pollfd descriptors[3] = {
        {in_fd_, POLLIN, 0},
        {terminal_signals::WakeDescriptor(), POLLIN, 0},
        {output_waits ? out_fd_ : -1, POLLOUT, 0},
    };
    const int ready = ppoll(descriptors, output_waits ? 3 : 2, &timeout, nullptr);
    woken.input = descriptors[0].revents;
    woken.signal = descriptors[1].revents != 0;
    woken.output = descriptors[2].revents != 0;
    return ready;
}

void TerminalHost::WaitForInput(nanoseconds deadline) {
    for (;;) {
        HandleSignals();
        if (KeyboardHasNews()) return;
        nanoseconds now = Now();
        FlushEscapeIfDue(now);
        if (KeyboardHasNews()) return;
        if (protocol_ == Protocol::Asking && now - asked_at_ >= kAnswerTimeout) BecomeLegacy();
        CheckNote(now);
        // The program goes idle: its newest screen goes out now, unless frames
        // come faster than the terminal needs them.
        if (dirty_ && CanWrite() && (now - last_frame_ >= kFrameInterval || deadline - now >= kFrameInterval)) {
            WriteNewest(now);
        }
        if (now >= deadline) return;

        nanoseconds wake = deadline;
        if (dirty_ && CanWrite()) wake = std::min(wake, last_frame_ + kFrameInterval);
        if (decoder_.HasPending()) wake = std::min(wake, last_input_at_ + kEscapeTimeout);
        if (protocol_ == Protocol::Asking) wake = std::min(wake, asked_at_ + kAnswerTimeout);
        wake = std::min(wake, note_.Until());

        const bool output_waits = !pending_out_.empty() && !hung_up_;
        Woken woken;
        if (WaitOnce(ToTimespec(wake - now), output_waits, woken) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (woken.signal) terminal_signals::DrainWake();
        if (woken.input & POLLIN) {
            ReadAvailable();
        } else if (woken.input == 0) {
            // The poll has just found nothing to read: as good as a read, so
            // the polls that follow this wake make no read(2) of their own.
            last_read_ = Now();
        } else if (woken.input & (POLLHUP | POLLERR | POLLNVAL)) {
            // The terminal has gone: as SIGHUP would end it.
            hung_up_ = true;
            throw console::ProgramTermination{128 + SIGHUP};
        }
        if (woken.output) Drain();
    }
}

void TerminalHost::PumpInput(console::Keyboard& keyboard) {
    HandleSignals();
    const nanoseconds now = Now();
    if (now - last_read_ >= kReadInterval) {
        ReadAvailable();
        if (!pending_out_.empty()) Drain();
    }
    FlushEscapeIfDue(now);
    CheckNote(now);
    if (dirty_ && CanWrite() && now - last_frame_ >= kFrameInterval) WriteNewest(now);
    for (const TerminalEvent& event : keys_) {
        if (event.kind == TerminalEvent::Kind::CtrlBreak) {
            keyboard.PressCtrlBreak();
        } else {
            keyboard.Push(event.key);
        }
    }
    keys_.clear();
    if (scoring_tap_ != 0) {
        keyboard.TapShift(scoring_tap_);
        scoring_tap_ = 0;
    }
    if (shift_changed_) {
        // Scroll Lock and Insert are the PC's own; the rest comes from the terminal.
        const auto kept = static_cast<uint8_t>(keyboard.ShiftFlags() &
                                               (console::shift_bit::kScrollLock | console::shift_bit::kInsert));
        keyboard.SetShiftFlags(static_cast<uint8_t>(kept | modifiers_.ShiftByte()));
        shift_changed_ = false;
    }
}

void TerminalHost::Present(const console::TextScreen& screen) {
    newest_.CopyFrom(screen);
    has_screen_ = true;
    dirty_ = true;
    const nanoseconds now = Now();
    if (CanWrite() && now - last_frame_ >= kFrameInterval) WriteNewest(now);
}

void TerminalHost::HandleSignals() {
    if (const int ending = terminal_signals::EndingSignal()) throw console::ProgramTermination{128 + ending};
    uint32_t pending = terminal_signals::TakePending();
    if (pending == 0) return;
    using terminal_signals::Bit;
    if (pending & Bit(SIGINT)) {
        // SIGINT from outside is the PC's Ctrl-Break (the terminal's own
        // Ctrl-C arrives as a key, code 3).
        TerminalEvent event;
        event.kind = TerminalEvent::Kind::CtrlBreak;
        keys_.push_back(event);
    }
    if (pending & Bit(SIGTSTP)) {
        Suspend();
        pending |= terminal_signals::TakePending() & ~Bit(SIGCONT);
        pending &= ~Bit(SIGCONT);
    }
    if (pending & Bit(SIGCONT)) Resume(false);
    if (pending & Bit(SIGWINCH)) UpdateSize(false);
    if (pending & Bit(SIGTERM)) throw console::ProgramTermination{128 + SIGTERM};
    if (pending & Bit(SIGHUP)) throw console::ProgramTermination{128 + SIGHUP};
}

void TerminalHost::ReadAvailable() {
    char buffer[kLongestRead];
    ssize_t got = 0;
    do {
        got = read(in_fd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        last_input_at_ = Now();
        decoder_.Feed(std::string_view(buffer, static_cast<size_t>(got)), decoded_);
        Process(decoded_);
    }
    last_read_ = Now();
}

void TerminalHost::Process(std::vector<TerminalEvent>& events) {
    for (const TerminalEvent& event : events) {
        switch (event.kind) {
        case TerminalEvent::Kind::Key:
            // Presses and repeats alike: each is one tap of its Shift.
            if (const uint8_t shift = ScoringShiftOf(event.key)) {
                scoring_tap_ = shift;
                break;
            }
            keys_.push_back(event);
            break;
        case TerminalEvent::Kind::CtrlBreak: keys_.push_back(event); break;
        case TerminalEvent::Kind::KittyFlags:
            if (!flags_pushed_) {
                Send(kPushKittyFlags);
                flags_pushed_ = true;
                UpdateRepairBytes();
            }
            // A late answer: the note was wrong after all.
            if (protocol_ == Protocol::Legacy) PlaceNote(NoteLines(false, false, capabilities_.ascii_only));
            protocol_ = Protocol::Kitty;
            break;
        case TerminalEvent::Kind::DeviceAttributes:
            if (protocol_ == Protocol::Asking) BecomeLegacy();
            break;
        default: {
            const uint8_t before = modifiers_.ShiftByte();
            modifiers_.Apply(event);
            if (modifiers_.ShiftByte() != before) shift_changed_ = true;
            break;
        }
        }
    }
    events.clear();
}

void TerminalHost::FlushEscapeIfDue(nanoseconds now) {
    if (!decoder_.HasPending() || now - last_input_at_ < kEscapeTimeout) return;
    decoder_.Flush(decoded_);
    Process(decoded_);
}

void TerminalHost::BecomeLegacy() {
    protocol_ = Protocol::Legacy;
    PlaceNote(NoteLines(true, environment_.in_tmux, capabilities_.ascii_only));
}

void TerminalHost::PlaceNote(std::vector<std::string> lines) {
    if (lines == note_lines_) return;
    note_lines_ = std::move(lines);
    note_shown_over_ = false;
    note_.Hide();
    capabilities_.notice.clear();
    shown_.valid = false;
    dirty_ = has_screen_;
    PlaceNote();
}

void TerminalHost::PlaceNote() {
    const int spare_rows = capabilities_.terminal_rows - console::TextScreen::kRows;
    const bool beside = capabilities_.LargeEnough() && spare_rows >= static_cast<int>(note_lines_.size());
    std::vector<std::string> notice = beside ? note_lines_ : std::vector<std::string>{};
    if (notice != capabilities_.notice) {
        capabilities_.notice = std::move(notice);
        shown_.valid = false;
        dirty_ = has_screen_;
    }
    if (beside) {
        if (note_.Standing(Now())) dirty_ = has_screen_;
        note_.Hide();
    } else if (!note_shown_over_ && !note_lines_.empty()) {
        // Once: a note that has had its seconds does not come back at a resize.
        note_.Show(note_lines_, Now());
        note_shown_over_ = true;
        dirty_ = has_screen_;
    }
}

void TerminalHost::UpdateSize(bool force) {
    winsize size{};
    int columns = capabilities_.terminal_columns;
    int rows = capabilities_.terminal_rows;
    if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    if (!force && columns == capabilities_.terminal_columns && rows == capabilities_.terminal_rows) return;
    capabilities_.terminal_columns = columns;
    capabilities_.terminal_rows = rows;
    shown_.valid = false;
    PlaceNote();
    if (capabilities_.LargeEnough()) {
        too_small_shown_ = false;
        dirty_ = has_screen_;
    } else {
        // The program runs on meanwhile; its newest screen waits here.
        dirty_ = dirty_ || has_screen_;
        Send(RenderTooSmall(capabilities_));
        too_small_shown_ = true;
    }
}

void TerminalHost::CheckNote(nanoseconds now) {
    if (note_drawn_ && !note_.Standing(now)) dirty_ = has_screen_;
}

void TerminalHost::WriteNewest(nanoseconds now) {
    note_drawn_ = note_.Standing(now);
    console::TextScreen picture = newest_.View();
    std::array<uint8_t, console::TextScreen::kBytes> noted;
    if (note_drawn_) {
        noted = newest_.cells;
        LayNoteOver(noted, note_.Lines());
        picture.cells = noted.data();
    }
    RenderResult result = RenderDiff(shown_, picture, capabilities_);
    shown_ = result.picture;
    if (shown_.cursor_style != 0) cursor_shape_used_ = true;
    dirty_ = false;
    last_frame_ = now;
    if (!result.bytes.empty()) Send(result.bytes);
}

void TerminalHost::Send(std::string_view bytes) {
    if (hung_up_ || bytes.empty()) return;
    if (!pending_out_.empty()) {
        pending_out_.append(bytes);
        return;
    }
    size_t done = WriteSome(bytes);
    if (done < bytes.size() && !hung_up_) pending_out_.assign(bytes.substr(done));
}

size_t TerminalHost::WriteSome(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(out_fd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        hung_up_ = true;  // EIO and the like: the terminal is gone
        pending_out_.clear();
        break;
    }
    return done;
}

void TerminalHost::Drain() {
    if (pending_out_.empty()) return;
    std::string rest = std::move(pending_out_);
    pending_out_.clear();
    size_t done = WriteSome(rest);
    if (done < rest.size() && !hung_up_) pending_out_.assign(rest, done);
}

void TerminalHost::FlushBlocking(nanoseconds limit) {
    const nanoseconds until = Now() + limit;
    while (!pending_out_.empty() && !hung_up_) {
        const nanoseconds now = Now();
        if (now >= until) break;
        pollfd descriptor{out_fd_, POLLOUT, 0};
        timespec timeout = ToTimespec(until - now);
        if (ppoll(&descriptor, 1, &timeout, nullptr) < 0 && errno != EINTR) break;
        Drain();
    }
}

std::string TerminalHost::LeaveBytes() const {
    std::string bytes;
    if (flags_pushed_) bytes += kPopKittyFlags;
    bytes += kLeaveModes;
    if (cursor_shape_used_) bytes += "\x1b[0 q";
    bytes += "\x1b[?25h";
    return bytes;
}

void TerminalHost::UpdateRepairBytes() {
    // A crash leaves the screen as it stands and the shell on a fresh line
    // below it.
    std::string bytes = LeaveBytes();
    if (capabilities_.cursor_shape) bytes += "\x1b[0 q";
    bytes += "\x1b[999;1H\r\n";
    terminal_signals::SetRepairBytes(bytes);
}

void TerminalHost::Suspend() {
    FlushBlocking(kSuspendFlushLimit);
    Send(LeaveBytes());
    FlushBlocking(kSuspendFlushLimit);
    tcsetattr(in_fd_, TCSANOW, &saved_);
    terminal_signals::StopSelf();
    Resume(true);
}

void TerminalHost::Resume(bool push_flags_again) {
    tcsetattr(in_fd_, TCSANOW, &raw_);
    std::string modes(kEnterModes);
    if (push_flags_again && flags_pushed_) modes += kPushKittyFlags;
    Send(modes);
    // Whatever was held while we were away has surely been let go.
    TerminalEvent focus_out;
    focus_out.kind = TerminalEvent::Kind::FocusOut;
    const uint8_t before = modifiers_.ShiftByte();
    modifiers_.Apply(focus_out);
    if (modifiers_.ShiftByte() != before) shift_changed_ = true;
    shown_.valid = false;
    shown_.cursor_style = 0;
    UpdateSize(true);
}

}  // namespace

std::unique_ptr<console::Host> CreateTerminalHost(const hosts::HostOptions& options, std::string& why_not) {
    if (!isatty(STDIN_FILENO)) {
        why_not = "standard input is not a terminal";
        return nullptr;
    }
    if (!isatty(STDOUT_FILENO)) {
        why_not = "standard output is not a terminal";
        return nullptr;
    }
    const TerminalEnvironment environment = ReadTerminalEnvironment();
    if (!environment.can_place_cursor) {
        why_not = CannotPlaceCursorMessage(environment);
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        why_not = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return nullptr;
    }
    // A descriptor of our own for output, so that non-blocking writes leave
    // the shell's standard output as it was.
    int out_fd = -1;
    bool own_out_fd = false;
    if (const char* name = ttyname(STDOUT_FILENO)) {
        out_fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        own_out_fd = out_fd >= 0;
    }
    if (out_fd < 0) out_fd = STDOUT_FILENO;
    auto host = std::make_unique<TerminalHost>(options, environment, STDIN_FILENO, out_fd, own_out_fd, saved);
    if (!host->Start(why_not)) return nullptr;
    return host;
}

}  // namespace hosts
