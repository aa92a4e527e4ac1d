// The window host measured as a person would meet it: the real scoreboard in
// a private Xvfb, driven by XTest, timed from outside. One run prints every
// figure side by side:
//   - CPU with the board idle and with the clock running (% of one core,
//     from the scheduler's nanosecond counts of its threads)
//   - resident memory (peak) and threads with the board idle
//   - start to first frame (ms), and the same for a minimal SDL window
//   - key to frame: a Shift press to the new score on the screen (ms), with
//     the board idle and with the clock running, and a key press to a
//     minimal SDL window's new colour
//   - the game clock against wall time over ten minutes, every core loaded
//   - sound: CPU (idle, clock running), threads and peak memory in the
//     default environment as users run it, measured at the same time as
//     the same program with SDL_AUDIODRIVER=dummy and as the minimal SDL
//     window, each in an Xvfb of its own
//
//   build/bench/bench_window [--clock-seconds=600] [--start-runs=20] [--start-only]
//                             [--sound-only] [--hold-running=S]
//
// --start-only measures the start alone.
//
// --hold-running=S starts the clock, says the program's process id and
// leaves it running S seconds, for a profiler to look at; nothing else.
// --sound-only measures the sound's figures alone.
//
// Needs Xvfb. The program runs in the default environment, as users run it:
// nothing forced, sound to whatever device SDL finds, or none. Each timing
// is given beside its anchor measured in the same run (a minimal SDL window,
// started and keyed the same way) and the machine's load is said before and
// after. Exit 1 when a figure misses its aim, 2 when a figure could not be
// measured at all.

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/x11/screen_check.h"
#include "support/x11/x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::Cells;
using support::Child;
using support::Picture;
using support::XSession;
namespace keycode = support::keycode;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A field of /proc/PID/status (kB for the memory ones), or -1.
long StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// What the kernel has counted of a process's CPU time: its threads' own, to
// the nanosecond (each one's schedstat), with which threads there are, and
// the whole process's user and system time (to the 10 ms tick, but with the
// threads that have ended).
struct CpuCount {
    double thread_seconds = 0;
    std::vector<std::string> threads;
    double process_seconds = -1;  // -1: no such process
};

CpuCount CountCpu(pid_t pid) {
    CpuCount count;
    const std::string folder = "/proc/" + std::to_string(pid);
    if (DIR* tasks = opendir((folder + "/task").c_str())) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream schedstat(folder + "/task/" + entry->d_name + "/schedstat");
            double ns = 0;
            if (schedstat >> ns) {
                count.thread_seconds += ns / 1e9;
                count.threads.push_back(entry->d_name);
            }
        }
        closedir(tasks);
    }
    std::sort(count.threads.begin(), count.threads.end());
    std::ifstream stat(folder + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos || name_end + 2 > text.size()) return count;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    count.process_seconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    return count;
}

// The CPU time between two counts: to the nanosecond when the same threads
// ran throughout (a 20 s stretch counted in ticks could tell 0.05 % of a
// core at best), else to the tick. -1 when either count found no process.
double CpuSecondsBetween(const CpuCount& before, const CpuCount& after) {
    if (before.process_seconds < 0 || after.process_seconds < 0) return -1;
    if (before.threads == after.threads) return after.thread_seconds - before.thread_seconds;
    return after.process_seconds - before.process_seconds;
}

// The environment as users run it: the display, and nothing forced (sound
// goes to whatever device SDL finds, or none).
std::map<std::string, std::string> Environment(XSession& x) { return {{"DISPLAY", x.DisplayName()}}; }

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[index];
}

class Session {
public:
    static inline const std::vector<std::string> kScoreboard = {SCOREBOARD_BINARY, "--frontend=window"};

    explicit Session(XSession& x) : x_(x) {}

    // The scoreboard, or another program, in the environment with `env`
    // added, without waiting for its window: the start's own timing.
    void Launch(const std::map<std::string, std::string>& env = {},
                const std::vector<std::string>& argv = kScoreboard) {
        started_ = Clock::now();
        std::map<std::string, std::string> environment = Environment(x_);
        environment.insert(env.begin(), env.end());
        program_ = std::make_unique<Child>(argv, environment);
    }

    // Launched, its window named `title` found and given the keyboard.
    bool Start(const std::map<std::string, std::string>& env = {},
               const std::vector<std::string>& argv = kScoreboard, const std::string& title = "Scoreboard") {
        Launch(env, argv);
        auto window = x_.FindWindow(title, 5s);
        if (!window) return false;
        window_ = *window;
        x_.Focus(window_);
        return true;
    }

    // From exec to the first pixel of the window named `name` on the screen.
    double FirstFrameMs(const std::string& name = "Scoreboard") {
        for (;;) {
            auto window = x_.FindWindow(name, 0ms);
            if (window) {
                auto g = x_.GeometryOf(*window);
                if (g.width > 0 && x_.CapturePixel(g.x, g.y) != 0) return Ms(Clock::now() - started_);
            }
            if (Clock::now() - started_ > 5s) return -1;
            // Looked at every half millisecond, not in a busy loop, which
            // would hold up the X server that the program starts against.
            std::this_thread::sleep_for(500us);
        }
    }

    Picture At() {
        auto g = x_.GeometryOf(window_);
        return {g.x, g.y, 8};
    }

    bool Shows(const Cells& cells) { return support::DifferingCells(x_.Capture(), At(), cells).empty(); }

    bool WaitFor(const Cells& cells, std::chrono::milliseconds timeout) {
        auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (Shows(cells)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // -1 when the program ended on the way.
    double CpuPercentOver(std::chrono::seconds span) {
        const CpuCount before = CountCpu(program_->Pid());
        auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        const double seconds = CpuSecondsBetween(before, CountCpu(program_->Pid()));
        if (seconds < 0 || program_->Wait(0ms)) return -1;
        return 100.0 * seconds / std::chrono::duration<double>(Clock::now() - t0).count();
    }

    XSession& x_;
    Clock::time_point started_;
    std::unique_ptr<Child> program_;
    unsigned long window_ = 0;
};

// Busy processes on every core, as a loaded machine would have (fewer
// when a fork failed: Count() says how many).
class Load {
public:
    Load() {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            // Never a failed fork's -1: kill(-1) would reach every process.
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    size_t Count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// The machine's load, as /proc/loadavg and the core count give it.
std::string MachineLoad() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[128];
    std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f (1, 5, 15 min) on %u cores", one, five, fifteen,
                  std::thread::hardware_concurrency());
    return text;
}

// One figure of the table: its value, its anchor's in the same run (or
// none), its aim and whether it keeps to it.
struct Figure {
    std::string name;
    double value = 0;
    std::string unit;
    double anchor = -1;  // -1: none
    std::string aim;
    bool kept = true;
};

void PrintFigures(const std::vector<Figure>& figures) {
    std::printf("%-62s %10s %10s %7s  %-18s %s\n", "window host", "measured", "anchor", "ratio", "aim", "verdict");
    for (const Figure& f : figures) {
        char anchor[32] = "", ratio[32] = "";
        if (f.anchor >= 0) {
            std::snprintf(anchor, sizeof anchor, "%.2f", f.anchor);
            if (f.anchor > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", f.value / f.anchor);
        }
        std::printf("%-62s %10.2f %10s %7s  %-18s %s\n", (f.name + " (" + f.unit + ")").c_str(), f.value, anchor,
                    ratio, f.aim.c_str(), f.aim.empty() ? "" : (f.kept ? "ok" : "MISSES ITS AIM"));
    }
}

// What the window may cost as users run it, sound and all: the full run's
// figures and the sound's own table keep to the same aims.
struct Aims {
    double idle_cpu_percent;     // of one core, the board idle
    double running_cpu_percent;  // of one core, the clock running
    long threads;                // the board idle
    long peak_kib;               // resident memory, the board idle
};
constexpr Aims kAims{0.30, 0.45, 3, 13 * 1024};

std::string AtMostPercent(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "<= %.2f %%", percent);
    return text;
}

std::string AtMostMib(long kib) { return "<= " + std::to_string(kib / 1024) + " MiB"; }

// Says why a figure could not be measured and gives the exit code for it.
int CannotMeasure(const std::string& what) {
    std::fprintf(stderr, "bench_window: cannot measure %s\n", what.c_str());
    return 2;
}

const std::string kBoard = "wait 6000\n";
const std::string kCountingUp = "wait 6000\nkey F4\nwait 1000\nkey Enter\n";

// What sound costs the window: the program in the default environment
// (without a sound card, the speaker finds out at the start that no device
// opens), the same with SDL's dummy driver, and the minimal SDL window (the anchor),
// each in its own Xvfb, measured over the same seconds. False, said on
// stderr, when one of them never showed; `within`: whether the default
// environment keeps every aim.
bool MeasureSound(const Cells& board, bool& within) {
    struct Variant {
        const char* name;
        std::map<std::string, std::string> env;
        bool scoreboard;
        std::unique_ptr<XSession> x;
        std::unique_ptr<Session> session;
        double idle = 0, running = 0;
        long peak_kib = 0, threads = 0;
    };
    std::vector<Variant> variants;
    variants.push_back({"default environment", {}, true, nullptr, nullptr});
    variants.push_back({"SDL_AUDIODRIVER=dummy", {{"SDL_AUDIODRIVER", "dummy"}}, true, nullptr, nullptr});
    variants.push_back({"minimal SDL window", {}, false, nullptr, nullptr});
    for (Variant& variant : variants) {
        variant.x = std::make_unique<XSession>(1280, 1024);
        variant.session = std::make_unique<Session>(*variant.x);
        const bool shown =
            variant.x->Ok() &&
            (variant.scoreboard ? variant.session->Start(variant.env) && variant.session->WaitFor(board, 10s)
                                : variant.session->Start(variant.env, {MINIMAL_SDL_WINDOW}, "Minimal"));
        if (!shown) {
            std::fprintf(stderr, "bench_window: %s: the window never showed\n", variant.name);
            return false;
        }
    }
    // Over the same seconds for all three, so that the machine's load falls
    // on each alike.
    auto cpu_percent_over = [&variants](std::chrono::seconds span, double Variant::*figure) {
        std::vector<CpuCount> before;
        for (Variant& variant : variants) before.push_back(CountCpu(variant.session->program_->Pid()));
        auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        for (size_t i = 0; i < variants.size(); ++i) {
            variants[i].*figure =
                100.0 * CpuSecondsBetween(before[i], CountCpu(variants[i].session->program_->Pid())) / wall;
        }
    };
    std::this_thread::sleep_for(1s);
    cpu_percent_over(20s, &Variant::idle);
    for (Variant& variant : variants) {
        variant.peak_kib = StatusField(variant.session->program_->Pid(), "VmHWM");
        variant.threads = StatusField(variant.session->program_->Pid(), "Threads");
        if (!variant.scoreboard) continue;
        variant.x->Focus(variant.session->window_);
        variant.x->Tap(70, 30ms);  // F4: count up
    }
    std::this_thread::sleep_for(1s);
    for (Variant& variant : variants) {
        if (variant.scoreboard) variant.x->Tap(36, 30ms);  // Enter
    }
    std::this_thread::sleep_for(2s);
    cpu_percent_over(20s, &Variant::running);
    for (Variant& variant : variants) {
        if (variant.session->program_->Wait(0ms) || variant.idle < 0 || variant.running < 0 || variant.peak_kib < 0 ||
            variant.threads < 0) {
            std::fprintf(stderr, "bench_window: %s: the program ended while it was measured\n", variant.name);
            return false;
        }
    }

    std::printf("%-36s %22s %22s %22s %10s\n", "window host: sound", variants[0].name, variants[1].name,
                variants[2].name, "aim");
    auto row = [&variants](const char* what, const char* format, auto value, const std::string& aim) {
        std::printf("%-36s", what);
        for (const Variant& variant : variants) std::printf(format, value(variant));
        std::printf(" %10s\n", aim.c_str());
    };
    row("CPU, board idle (% of one core)", " %22.2f", [](const Variant& v) { return v.idle; },
        AtMostPercent(kAims.idle_cpu_percent));
    row("CPU, clock running (% of one core)", " %22.2f", [](const Variant& v) { return v.running; },
        AtMostPercent(kAims.running_cpu_percent));
    row("threads, board idle", " %22ld", [](const Variant& v) { return v.threads; }, std::to_string(kAims.threads));
    row("resident memory, peak (MiB)", " %22.1f", [](const Variant& v) { return static_cast<double>(v.peak_kib) / 1024; },
        AtMostMib(kAims.peak_kib));
    std::printf("(the minimal window has no clock: its second CPU figure is its idle again)\n");
    // The verdict names each figure over its aim, with the figure unrounded.
    const Variant& users = variants[0];
    std::string over;
    auto check = [&over](bool kept, const std::string& what) {
        if (!kept) over += (over.empty() ? "" : "; ") + what;
    };
    auto percent = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f %%", value);
        return std::string(text);
    };
    check(users.idle <= kAims.idle_cpu_percent, "CPU, board idle " + percent(users.idle));
    check(users.running <= kAims.running_cpu_percent, "CPU, clock running " + percent(users.running));
    check(users.threads <= kAims.threads, "threads " + std::to_string(users.threads));
    check(users.peak_kib <= kAims.peak_kib, "resident memory, peak " + std::to_string(users.peak_kib) + " KiB > " +
                                                std::to_string(kAims.peak_kib) + " KiB");
    std::printf("default environment: %s\n", over.empty() ? "within every aim" : ("MISSES ITS AIM: " + over).c_str());
    within = over.empty();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int clock_seconds = 600;
    int hold_running = 0;
    int start_runs = 20;
    bool start_only = false;
    bool sound_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--clock-seconds=", 0) == 0) clock_seconds = std::stoi(arg.substr(16));
        if (arg.rfind("--hold-running=", 0) == 0) hold_running = std::stoi(arg.substr(15));
        if (arg.rfind("--start-runs=", 0) == 0) start_runs = std::max(1, std::stoi(arg.substr(13)));
        if (arg == "--start-only") start_only = true;
        if (arg == "--sound-only") sound_only = true;
    }
    if (sound_only) {
        std::printf("before: %s\n", MachineLoad().c_str());
        bool within = false;
        if (!MeasureSound(support::BenchCells(kBoard), within)) {
            return CannotMeasure("the sound's figures (the reason above)");
        }
        std::printf("after: %s\n", MachineLoad().c_str());
        return within ? 0 : 1;
    }
    XSession x(1280, 1024);
    if (!x.Ok()) return CannotMeasure("anything: Xvfb did not start");
    const Cells board = support::BenchCells(kBoard);

    if (hold_running > 0) {
        Session session(x);
        if (!session.Start() || !session.WaitFor(board, 10s)) return CannotMeasure("anything: the board never showed");
        x.Tap(70, 30ms);  // F4: count up
        std::this_thread::sleep_for(1s);
        x.Tap(36, 30ms);  // Enter
        std::printf("%d\n", session.program_->Pid());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(hold_running));
        return 0;
    }
    std::printf("before: %s\n", MachineLoad().c_str());

    // Start to first frame, the program and the minimal SDL window in turns.
    std::vector<double> first_frames, anchor_frames;
    for (int run = 0; run < start_runs; ++run) {
        for (bool anchor : {false, true}) {
            const std::string name = anchor ? "Minimal" : "Scoreboard";
            Session session(x);
            session.Launch({}, anchor ? std::vector<std::string>{MINIMAL_SDL_WINDOW} : Session::kScoreboard);
            const double ms = session.FirstFrameMs(name);
            if (ms < 0) return CannotMeasure("the start: no frame of " + name + " within 5 s");
            (anchor ? anchor_frames : first_frames).push_back(ms);
            session.program_.reset();
            x.WaitGone(name, 3s);
        }
    }
    std::vector<Figure> figures;
    const double start_ms = Percentile(first_frames, 0.5), anchor_start_ms = Percentile(anchor_frames, 0.5);
    figures.push_back({"start to first frame, median of " + std::to_string(start_runs), start_ms, "ms",
                       anchor_start_ms, "<= 1.2x anchor", start_ms <= 1.2 * anchor_start_ms});
    figures.push_back({"start to first frame, worst of " + std::to_string(start_runs), Percentile(first_frames, 1.0),
                       "ms", Percentile(anchor_frames, 1.0), "", true});
    if (start_only) {
        PrintFigures(figures);
        std::printf("after: %s\n", MachineLoad().c_str());
        return figures.front().kept ? 0 : 1;
    }

    // Key to frame: a press until the picture's top rows (the home score's
    // rows 1 to 5, which nothing else changes; the anchor's new colour)
    // change. Nothing (an empty list) when a press is never answered.
    auto key_to_frame_ms = [&x](Session& on, int code) {
        std::vector<double> delays;
        for (int i = 0; i < 20; ++i) {
            auto before = x.CaptureRegion(on.At().left, on.At().top, 640, 80);
            auto pressed = Clock::now();
            x.KeyDown(code);
            for (;;) {
                auto now = x.CaptureRegion(on.At().left, on.At().top, 640, 80);
                if (now.pixels != before.pixels) {
                    delays.push_back(Ms(Clock::now() - pressed));
                    break;
                }
                if (Clock::now() - pressed > 1s) return std::vector<double>{};
            }
            std::this_thread::sleep_for(30ms);
            x.KeyUp(code);
            // Off the tenths' rhythm, so the presses land anywhere in a frame.
            std::this_thread::sleep_for(400ms + std::chrono::milliseconds(7 * i % 17));
        }
        return delays;
    };

    // The anchor: its memory and threads, and a key press to its new colour.
    long anchor_peak_kib = -1, anchor_threads = -1;
    std::vector<double> anchor_key_to_frame;
    {
        Session anchor(x);
        if (!anchor.Start({}, {MINIMAL_SDL_WINDOW}, "Minimal")) {
            return CannotMeasure("the minimal SDL window: it never showed");
        }
        std::this_thread::sleep_for(1s);
        anchor_peak_kib = StatusField(anchor.program_->Pid(), "VmHWM");
        anchor_threads = StatusField(anchor.program_->Pid(), "Threads");
        if (anchor_peak_kib < 0 || anchor_threads < 0) return CannotMeasure("the minimal SDL window: it ended");
        anchor_key_to_frame = key_to_frame_ms(anchor, keycode::kSpace);
        if (anchor_key_to_frame.empty()) return CannotMeasure("the minimal SDL window's key to frame: a press unanswered");
    }

    Session session(x);
    if (!session.Start() || !session.WaitFor(board, 10s)) return CannotMeasure("anything: the board never showed");
    std::this_thread::sleep_for(1s);
    const double idle_cpu = session.CpuPercentOver(20s);
    const long peak_kib = StatusField(session.program_->Pid(), "VmHWM");
    const long threads = StatusField(session.program_->Pid(), "Threads");
    if (idle_cpu < 0 || peak_kib < 0 || threads < 0) return CannotMeasure("the board idle: the program ended");

    std::vector<double> key_to_frame = key_to_frame_ms(session, keycode::kShiftLeft);
    if (key_to_frame.empty()) return CannotMeasure("key to frame: a Shift press unanswered");
    // The home score back to 0 (Backspace), as the clock's screens have it.
    x.KeyDown(22);
    x.KeyUp(22);
    std::this_thread::sleep_for(300ms);

    // The clock running, counting up: CPU, then its reading against the wall.
    x.Tap(70, 30ms);  // F4: count up
    std::this_thread::sleep_for(1s);
    x.KeyDown(36);  // Enter
    auto entered = Clock::now();
    x.KeyUp(36);
    std::this_thread::sleep_for(2s);
    const double running_cpu = session.CpuPercentOver(20s);
    if (running_cpu < 0) return CannotMeasure("the clock running: the program ended");

    // The clock's lead over the wall, with the machine quiet before and
    // after the loaded stretch (a frame held up by the load is no tenth
    // lost: a tenth lost stays lost). A screenshot shows a tenth no earlier
    // than the first of the bench's moments that has it, so that moment less
    // the wall after the capture bounds the lead from below; the greatest of
    // 30 bounds, taken anywhere in a tenth, is the lead to within a few ms
    // (the delay of a frame to the screen, alike before and after), where
    // one reading could be anywhere in its tenth. Nothing when fewer than 20
    // screenshots were found among the bench's screens.
    auto lead_ms = [&session, entered]() -> std::optional<double> {
        std::vector<double> bounds;
        for (int i = 0; i < 30; ++i) {
            const auto shot = session.x_.Capture();
            const double wall = Ms(Clock::now() - entered);
            const support::ClockSpan span = support::ShownClockSpanMs(shot, session.At(), kCountingUp, wall);
            if (span.first_ms >= 0) bounds.push_back(span.first_ms - wall);
            // Off the tenths' rhythm.
            std::this_thread::sleep_for(std::chrono::milliseconds(23 + 17 * i % 41));
        }
        if (bounds.size() < 20) return std::nullopt;
        return *std::max_element(bounds.begin(), bounds.end());
    };
    const std::optional<double> first_lead = lead_ms();
    auto loaded_from = Clock::now();
    std::unique_ptr<Load> load = std::make_unique<Load>();
    const size_t loaded_cores = load->Count();
    if (loaded_cores < std::max(1u, std::thread::hardware_concurrency())) {
        return CannotMeasure("the clock under load: a busy process could not be started on every core");
    }
    std::this_thread::sleep_until(entered + std::chrono::seconds(clock_seconds));
    load.reset();
    const double loaded_seconds = std::chrono::duration<double>(Clock::now() - loaded_from).count();
    std::this_thread::sleep_for(1s);
    const std::optional<double> last_lead = lead_ms();
    if (!first_lead || !last_lead) return CannotMeasure("the clock: its reading was not found on the screen");
    const double drift_ms = *last_lead - *first_lead;
    // Last, as its presses change the home score, which the clock's screens
    // do not have and which the running clock's keys leave alone.
    std::vector<double> key_to_frame_running = key_to_frame_ms(session, keycode::kShiftLeft);
    if (key_to_frame_running.empty()) return CannotMeasure("key to frame, clock running: a Shift press unanswered");

    const double key_ms = Percentile(key_to_frame, 0.5), key_worst_ms = Percentile(key_to_frame, 1.0);
    const double running_key_ms = Percentile(key_to_frame_running, 0.5);
    const double running_key_worst_ms = Percentile(key_to_frame_running, 1.0);
    const double anchor_key_ms = Percentile(anchor_key_to_frame, 0.5);
    const double anchor_key_worst_ms = Percentile(anchor_key_to_frame, 1.0);
    figures.push_back({"CPU, board idle", idle_cpu, "% of a core", -1, AtMostPercent(kAims.idle_cpu_percent),
                       idle_cpu <= kAims.idle_cpu_percent});
    figures.push_back({"CPU, clock running", running_cpu, "% of a core", -1, AtMostPercent(kAims.running_cpu_percent),
                       running_cpu <= kAims.running_cpu_percent});
    figures.push_back({"resident memory, peak, board idle", static_cast<double>(peak_kib) / 1024, "MiB",
                       static_cast<double>(anchor_peak_kib) / 1024, AtMostMib(kAims.peak_kib),
                       peak_kib <= kAims.peak_kib});
    figures.push_back({"threads, board idle", static_cast<double>(threads), "threads",
                       static_cast<double>(anchor_threads), std::to_string(kAims.threads), threads <= kAims.threads});
    figures.push_back({"key to frame, median of 20", key_ms, "ms", anchor_key_ms, "< 16.7 ms", key_ms < 16.7});
    figures.push_back({"key to frame, worst of 20", key_worst_ms, "ms", anchor_key_worst_ms, "< 16.7 ms",
                       key_worst_ms < 16.7});
    figures.push_back({"key to frame, clock running, median of 20", running_key_ms, "ms", anchor_key_ms, "< 16.7 ms",
                       running_key_ms < 16.7});
    figures.push_back({"key to frame, clock running, worst of 20", running_key_worst_ms, "ms", anchor_key_worst_ms,
                       "< 16.7 ms", running_key_worst_ms < 16.7});
    figures.push_back({"clock's gain over the wall, " + std::to_string(static_cast<int>(loaded_seconds)) +
                           " s with " + std::to_string(loaded_cores) + " cores loaded",
                       // Half a tenth: a tenth lost or gained is 100 ms, the reading's
                       // own spread a few tens.
                       drift_ms, "ms", -1, "|x| < 50 ms", std::abs(drift_ms) < 50});
    PrintFigures(figures);
    session.program_.reset();
    std::printf("\n");
    bool sound_within = false;
    if (!MeasureSound(board, sound_within)) return CannotMeasure("the sound's figures (the reason above)");
    std::printf("after: %s\n", MachineLoad().c_str());
    const bool all_kept = std::all_of(figures.begin(), figures.end(), [](const Figure& f) { return f.kept; });
    return all_kept && sound_within ? 0 : 1;
}
