// The program's main: reads the platform's options, picks the host, runs the
// scoreboard on the emulated PC and ends with its exit code.

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_on_pc.h"
#include "console/host.h"
#include "console/machine.h"
#include "hosts/headless/headless_host.h"
#include "hosts/host_options.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kNeverIdleExitCode = 4;
// Console calls without a wait before the bench calls the program runaway.
constexpr uint64_t kRunawayCalls = 10'000'000;

std::chrono::nanoseconds LocalTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    using namespace std::chrono;
    return hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec) + nanoseconds(now.tv_nsec);
}

int RunHeadless(const app::CommandLine& command_line) {
    std::ios::sync_with_stdio(false);
    auto start_of_day = command_line.clock.value_or(std::chrono::hours(12));
    hosts::HeadlessHost bench(std::cin, std::cout, std::cerr, start_of_day);
    int exit_code = 0;
    try {
        exit_code = app::RunOnPc(bench, command_line, start_of_day, kRunawayCalls);
    } catch (const console::NeverIdle& never_idle) {
        std::cout.flush();
        std::cerr << "scoreboard: the program never went idle in " << never_idle.calls << " console calls\n";
        return kNeverIdleExitCode;
    }
    if (bench.ScriptDone()) {
        std::cout.flush();
        return exit_code;
    }
    return bench.Finish(exit_code);
}

// The host for an interactive front-end, or nullptr with the reason.
std::unique_ptr<console::Host> MakeInteractiveHost(const app::CommandLine& command_line, std::string& why_not) {
    hosts::HostOptions options;
    options.mute = command_line.mute;
    options.fullscreen = command_line.fullscreen;
    options.display = command_line.display;
    switch (command_line.frontend) {
    case app::Frontend::Window: return hosts::CreateWindowHost(options, why_not);
    case app::Frontend::Terminal: return hosts::CreateTerminalHost(options, why_not);
    default: {
        // Without a display server to reach, a window is not tried: SDL
        // would otherwise take over the console or open an unseen window.
        std::string no_window = "no display is set (DISPLAY, WAYLAND_DISPLAY)";
        bool display_set = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY") || getenv("SDL_VIDEODRIVER");
        if (display_set) {
            if (auto window = hosts::CreateWindowHost(options, no_window)) return window;
        }
        if (isatty(STDIN_FILENO)) return hosts::CreateTerminalHost(options, why_not);
        why_not = no_window + " and standard input is not a terminal; "
                  "run it on a display or in a terminal, or use --frontend=headless with a script";
        break;
    }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    app::ParsedCommandLine parsed = app::ParseCommandLine(arguments);
    if (!parsed.command_line) {
        std::cerr << parsed.error << "\n";
        return kUsageExitCode;
    }
    const app::CommandLine& command_line = *parsed.command_line;
    if (command_line.help) {
        std::cout << app::HelpText();
        return 0;
    }
    if (command_line.version) {
        std::cout << app::VersionText();
        return 0;
    }
    if (command_line.frontend == app::Frontend::Headless) return RunHeadless(command_line);

    std::string why_not;
    std::unique_ptr<console::Host> host = MakeInteractiveHost(command_line, why_not);
    if (!host) {
        std::cerr << "scoreboard: " << why_not << "\n";
        return kUsageExitCode;
    }
    return app::RunOnPc(*host, command_line, command_line.clock.value_or(LocalTimeOfDay()), 0);
}
