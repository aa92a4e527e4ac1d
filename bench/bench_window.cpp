// The window host measured as a person would meet it: the real scoreboard in
// a private Xvfb, driven by XTest, timed from outside. One run prints every
// figure side by side:
//   - CPU with the board idle and with the clock running (% of one core)
//   - resident memory (peak) and threads with the board idle
//   - start to first frame (ms)
//   - key to frame: a Shift press to the new score on the screen (ms), with
//     the board idle and with the clock running
//   - the game clock against wall time over ten minutes, every core loaded
//   - sound: CPU (idle, clock running), threads and peak memory in the
//     default environment as users run it, measured at the same time as
//     the same program with SDL_AUDIODRIVER=dummy and as the minimal SDL
//     window, each in an Xvfb of its own
//
//   build/bench/bench_window [--clock-seconds=600] [--hold-running=S] [--sound-only]
//
// --hold-running=S starts the clock, says the program's process id and
// leaves it running S seconds, for a profiler to look at; nothing else.
// --sound-only measures the sound's figures alone.
//
// Needs Xvfb. Sound goes where the environment sends it, as a user's would.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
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

// User and system CPU time of a process, all its threads, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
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
    explicit Session(XSession& x) : x_(x) {}

    // The scoreboard, or another program showing a window named `title`,
    // in the environment with `env` added.
    bool Start(const std::map<std::string, std::string>& env = {},
               const std::vector<std::string>& argv = {SCOREBOARD_BINARY, "--frontend=window"},
               const std::string& title = "Scoreboard") {
        started_ = Clock::now();
        std::map<std::string, std::string> environment = Environment(x_);
        environment.insert(env.begin(), env.end());
        program_ = std::make_unique<Child>(argv, environment);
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

    double CpuPercentOver(std::chrono::seconds span) {
        double before = CpuSeconds(program_->Pid());
        auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        double after = CpuSeconds(program_->Pid());
        return 100.0 * (after - before) / std::chrono::duration<double>(Clock::now() - t0).count();
    }

    XSession& x_;
    Clock::time_point started_;
    std::unique_ptr<Child> program_;
    unsigned long window_ = 0;
};

// Busy processes on every core, as a loaded machine would have.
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
            pids_.push_back(pid);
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

const std::string kBoard = "wait 6000\n";
const std::string kCountingUp = "wait 6000\nkey F4\nwait 1000\nkey Enter\n";

double ShownClockMs(Session& session, double around_ms) {
    return support::ShownClockMs(session.x_.Capture(), session.At(), kCountingUp, around_ms);
}

// What sound costs the window: the program in the default environment
// (without a sound card, the speaker finds out at the start that no device
// opens), the same with SDL's dummy driver, and the minimal SDL window (the anchor),
// each in its own Xvfb, measured over the same seconds. False, said on
// stderr, when one of them never showed.
bool MeasureSound(const Cells& board) {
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
        std::vector<double> before;
        for (Variant& variant : variants) before.push_back(CpuSeconds(variant.session->program_->Pid()));
        auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        for (size_t i = 0; i < variants.size(); ++i) {
            variants[i].*figure = 100.0 * (CpuSeconds(variants[i].session->program_->Pid()) - before[i]) / wall;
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

    std::printf("%-36s %22s %22s %22s %8s\n", "window host: sound", variants[0].name, variants[1].name,
                variants[2].name, "aim");
    auto row = [&variants](const char* what, const char* format, auto value, const char* aim) {
        std::printf("%-36s", what);
        for (const Variant& variant : variants) std::printf(format, value(variant));
        std::printf(" %8s\n", aim);
    };
    row("CPU, board idle (% of one core)", " %22.2f", [](const Variant& v) { return v.idle; }, "<= 0.30");
    row("CPU, clock running (% of one core)", " %22.2f", [](const Variant& v) { return v.running; }, "<= 0.45");
    row("threads, board idle", " %22ld", [](const Variant& v) { return v.threads; }, "3");
    row("resident memory, peak (MiB)", " %22.1f", [](const Variant& v) { return static_cast<double>(v.peak_kib) / 1024; },
        "<= 13");
    std::printf("(the minimal window has no clock: its second CPU figure is its idle again)\n");
    const Variant& users = variants[0];
    const bool within = users.idle <= 0.30 && users.running <= 0.45 && users.threads <= 3 && users.peak_kib <= 13 * 1024;
    std::printf("default environment: %s\n", within ? "within every aim" : "OVER an aim");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int clock_seconds = 600;
    int hold_running = 0;
    int start_runs = 5;
    bool start_only = false;
    bool sound_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--clock-seconds=", 0) == 0) clock_seconds = std::stoi(arg.substr(16));
        if (arg.rfind("--hold-running=", 0) == 0) hold_running = std::stoi(arg.substr(15));
        if (arg.rfind("--start-runs=", 0) == 0) start_runs = std::stoi(arg.substr(13));
        if (arg == "--start-only") start_only = true;
        if (arg == "--sound-only") sound_only = true;
    }
    if (sound_only) return MeasureSound(support::BenchCells(kBoard)) ? 0 : 1;
    XSession x(1280, 1024);
    if (!x.Ok()) {
        std::fprintf(stderr, "bench_window: Xvfb did not start\n");
        return 1;
    }
    const Cells board = support::BenchCells(kBoard);

    if (hold_running > 0) {
        Session session(x);
        if (!session.Start() || !session.WaitFor(board, 10s)) return 1;
        x.Tap(70, 30ms);  // F4: count up
        std::this_thread::sleep_for(1s);
        x.Tap(36, 30ms);  // Enter
        std::printf("%d\n", session.program_->Pid());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(hold_running));
        return 0;
    }

    // Start to first frame, the program and the minimal SDL window in turns.
    std::vector<double> first_frames, anchor_frames;
    for (int run = 0; run < start_runs; ++run) {
        for (bool anchor : {false, true}) {
            const std::string name = anchor ? "Minimal" : "Scoreboard";
            std::vector<std::string> command = {anchor ? MINIMAL_SDL_WINDOW : SCOREBOARD_BINARY};
            if (!anchor) command.push_back("--frontend=window");
            Session session(x);
            session.started_ = Clock::now();
            session.program_ = std::make_unique<Child>(command, Environment(x));
            (anchor ? anchor_frames : first_frames).push_back(session.FirstFrameMs(name));
            session.program_.reset();
            x.WaitGone(name, 3s);
        }
    }
    if (getenv("BENCH_WINDOW_SAMPLES")) {
        for (auto* list : {&first_frames, &anchor_frames}) {
            std::vector<double> sorted = *list;
            std::sort(sorted.begin(), sorted.end());
            for (double v : sorted) std::printf("%.1f ", v);
            std::printf("\n");
        }
    }
    if (start_only) {
        std::printf("start to first frame, median of %d: %.1f ms, minimal SDL window %.1f ms, ratio %.2f\n",
                    start_runs, Percentile(first_frames, 0.5), Percentile(anchor_frames, 0.5),
                    Percentile(first_frames, 0.5) / Percentile(anchor_frames, 0.5));
        return 0;
    }

    Session session(x);
    if (!session.Start() || !session.WaitFor(board, 10s)) {
        std::fprintf(stderr, "bench_window: the board never showed\n");
        return 1;
    }
    std::this_thread::sleep_for(1s);
    double idle_cpu = session.CpuPercentOver(20s);
    const long peak_kib = StatusField(session.program_->Pid(), "VmHWM");
    const long threads = StatusField(session.program_->Pid(), "Threads");

    // Key to frame: a left Shift press until the home score (rows 1 to 5,
    // which nothing else changes) shows its new value.
    auto key_to_frame_ms = [&x, &session]() {
        std::vector<double> delays;
        for (int i = 0; i < 20; ++i) {
            auto before = x.CaptureRegion(session.At().left, session.At().top, 640, 80);
            auto pressed = Clock::now();
            x.KeyDown(keycode::kShiftLeft);
            for (;;) {
                auto now = x.CaptureRegion(session.At().left, session.At().top, 640, 80);
                if (now.pixels != before.pixels) {
                    delays.push_back(Ms(Clock::now() - pressed));
                    break;
                }
                if (Clock::now() - pressed > 1s) {
                    delays.push_back(1000);
                    break;
                }
            }
            std::this_thread::sleep_for(30ms);
            x.KeyUp(keycode::kShiftLeft);
            // Off the tenths' rhythm, so the presses land anywhere in a frame.
            std::this_thread::sleep_for(400ms + std::chrono::milliseconds(7 * i % 17));
        }
        return delays;
    };
    // The home score back to 0 (Backspace), as the clock's screens have it.
    auto clear_home_score = [&x]() {
        x.KeyDown(22);
        x.KeyUp(22);
        std::this_thread::sleep_for(300ms);
    };
    std::vector<double> key_to_frame = key_to_frame_ms();
    clear_home_score();

    // The clock running, counting up: CPU, then its reading against the wall.
    x.Tap(70, 30ms);  // F4: count up
    std::this_thread::sleep_for(1s);
    x.KeyDown(36);  // Enter
    auto entered = Clock::now();
    x.KeyUp(36);
    std::this_thread::sleep_for(2s);
    double running_cpu = session.CpuPercentOver(20s);

    // The clock's lead over the wall, read three times 300 ms apart with the
    // machine quiet (a frame held up by the load is no tenth lost: a tenth
    // lost stays lost), before and after the loaded stretch.
    auto lead_ms = [&session, entered]() {
        std::vector<double> leads;
        for (int i = 0; i < 3; ++i) {
            double wall = Ms(Clock::now() - entered);
            double shown = ShownClockMs(session, wall);
            if (shown >= 0) leads.push_back(shown - wall);
            std::this_thread::sleep_for(300ms);
        }
        return leads.empty() ? -99999.0 : Percentile(leads, 0.5);
    };
    double first_lead = lead_ms();
    auto loaded_from = Clock::now();
    std::unique_ptr<Load> load = std::make_unique<Load>();
    size_t loaded_cores = load->Count();
    std::this_thread::sleep_until(entered + std::chrono::seconds(clock_seconds));
    load.reset();
    double loaded_seconds = std::chrono::duration<double>(Clock::now() - loaded_from).count();
    std::this_thread::sleep_for(1s);
    double last_lead = lead_ms();
    double drift_ms = last_lead - first_lead;
    // Last, as its presses change the home score, which the clock's screens
    // do not have and which the running clock's keys leave alone.
    std::vector<double> key_to_frame_running = key_to_frame_ms();

    std::printf("%-52s %10s %10s\n", "window host", "measured", "budget");
    std::printf("%-52s %10.2f %10s\n", "CPU, board idle (% of one core)", idle_cpu, "< 1");
    std::printf("%-52s %10.2f %10s\n", "CPU, clock running (% of one core)", running_cpu, "< 1");
    std::printf("%-52s %10.1f %10s\n", "resident memory, peak, board idle (MiB)", static_cast<double>(peak_kib) / 1024, "");
    std::printf("%-52s %10ld %10s\n", "threads, board idle", threads, "");
    std::printf("%-52s %10.1f %10s\n", "start to first frame, median of 5 (ms)", Percentile(first_frames, 0.5), "< 300");
    std::printf("%-52s %10.1f %10s\n", "start to first frame, worst of 5 (ms)", Percentile(first_frames, 1.0), "< 300");
    std::printf("%-52s %10.1f %10s\n", "key to frame, median of 20 (ms)", Percentile(key_to_frame, 0.5), "< 16.7");
    std::printf("%-52s %10.1f %10s\n", "key to frame, worst of 20 (ms)", Percentile(key_to_frame, 1.0), "< 16.7");
    std::printf("%-52s %10.1f %10s\n", "key to frame, clock running, median of 20 (ms)",
                Percentile(key_to_frame_running, 0.5), "< 16.7");
    std::printf("%-52s %10.1f %10s\n", "key to frame, clock running, worst of 20 (ms)",
                Percentile(key_to_frame_running, 1.0), "< 16.7");
    std::printf("%-52s %10.0f %10s\n", "clock running with every core loaded (s)", loaded_seconds, "");
    std::printf("%-52s %10zu %10s\n", "  busy processes loading the cores", loaded_cores, "");
    if (first_lead < -9999 || last_lead < -9999) {
        std::printf("%-52s %10s %10s\n", "  clock's gain over the wall (ms, a tenth is 100)", "not read", "|x| < 100");
        std::fprintf(stderr, "bench_window: the clock's reading was not found on the screen\n");
        return 1;
    }
    std::printf("%-52s %10.0f %10s\n", "  clock's gain over the wall (ms, a tenth is 100)", drift_ms, "|x| < 100");
    session.program_.reset();
    std::printf("\n");
    return MeasureSound(board) ? 0 : 1;
}
