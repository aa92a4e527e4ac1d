#include "app/scoreboard_main.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "app/platform.h"
#include "app/run_on_pc.h"
#include "hosts/serve/live_server.h"
#include "hosts/serve/serve_urls.h"
#include "hosts/serve/serving_host.h"

namespace app {

namespace {

constexpr int kUsageExitCode = 2;

// Starts the live server when --serve asks for it; exits 2 when it cannot
// listen, before anything else has started.
std::unique_ptr<hosts::LiveServer> StartServer(const CommandLine& command_line) {
    if (!command_line.serve) return nullptr;
    std::string why_not;
    auto server = hosts::LiveServer::Start(*command_line.serve, why_not);
    if (!server) {
        std::cerr << "scoreboard: " << why_not << "\n";
        std::exit(kUsageExitCode);
    }
    const std::string& address = command_line.serve->address;
    const std::vector<hosts::ServeUrl> urls =
        hosts::ServeUrls(address, server->Port(), hosts::ListensEverywhere(address) ? hosts::InterfaceAddresses()
                                                                                     : std::vector<hosts::InterfaceAddress>{});
    for (const hosts::ServeUrl& url : urls) {
        std::cerr << "scoreboard: the live page is at " << url.url;
        if (!url.interface_name.empty()) std::cerr << " (" << url.interface_name << ")";
        std::cerr << "\n";
    }
    if (hosts::ListensEverywhere(address)) {
        std::cerr << "scoreboard: anyone on those networks can watch the board; --serve=127.0.0.1:" << server->Port()
                  << " keeps it to this machine\n";
    }
    return server;
}

// Writes text to standard output, as --help and --version do: a shell user
// relies on the exit status to know it arrived.
int WriteOut(const std::string& text, const char* what) {
    errno = 0;
    std::cout << text;
    std::cout.flush();
    if (std::cout) return 0;
    std::cerr << "scoreboard: cannot write " << what;
    if (errno != 0) std::cerr << ": " << std::strerror(errno);
    std::cerr << "\n";
    return kUsageExitCode;
}

// The host for an interactive front-end, or nullptr with the reason;
// in_terminal tells which was taken.
std::unique_ptr<console::Host> MakeInteractiveHost(const CommandLine& command_line, const OpenWindow& open_window,
                                                   std::string& why_not, bool& in_terminal) {
    hosts::HostOptions options;
    options.mute = command_line.mute;
    options.fullscreen = command_line.fullscreen;
    options.display = command_line.display;
    options.audience = command_line.audience.has_value();
    options.audience_display = command_line.audience.value_or(-1);
    // The window asks before ending a game that a close would lose.
    if (TriesTheWindow(command_line)) options.fresh_start_screens = FreshStartScreens(command_line);
    in_terminal = false;
    switch (command_line.frontend) {
    case Frontend::Window: return open_window(options, why_not);
    case Frontend::Terminal: in_terminal = true; return OpenTerminal(options, why_not);
    default: {
        // Without a display server to reach, a window is not tried: SDL
        // would otherwise take over the console or open an unseen window.
        std::string no_window = "no display is set (DISPLAY, WAYLAND_DISPLAY)";
        if (DisplaySet()) {
            if (auto window = open_window(options, no_window)) return window;
        }
        if (StandardInputIsTerminal()) {
            in_terminal = true;
            return OpenTerminal(options, why_not);
        }
        why_not = no_window + " and standard input is not a terminal; "
                  "run it on a display or in a terminal, or use --frontend=headless with a script";
        break;
    }
    }
    return nullptr;
}

}  // namespace

Started ReadCommandLine(int argc, char** argv) {
    Started started;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.command_line) {
        std::cerr << parsed.error << "\n";
        started.exit_code = kUsageExitCode;
        return started;
    }
    started.command_line = *parsed.command_line;
    if (started.command_line.help) started.exit_code = WriteOut(HelpText(), "the help");
    else if (started.command_line.version) started.exit_code = WriteOut(VersionText(), "the version");
    return started;
}

bool TriesTheWindow(const CommandLine& command_line) {
    return command_line.frontend == Frontend::Window || (command_line.frontend == Frontend::Auto && DisplaySet());
}

int RunFrontEnd(const CommandLine& command_line, const OpenWindow& open_window) {
    std::unique_ptr<hosts::LiveServer> server = StartServer(command_line);
    hosts::ScreenFeed* live_feed = server ? &server->Feed() : nullptr;
    if (command_line.frontend == Frontend::Headless) {
#ifdef SIGPIPE
        // A reader that goes away (| head) is a write error like any other:
        // one line and exit 2, not death by the signal.
        std::signal(SIGPIPE, SIG_IGN);
#endif
        std::ios::sync_with_stdio(false);
        return RunHeadless(command_line, std::cin, std::cout, std::cerr, live_feed);
    }

    std::string why_not;
    bool in_terminal = false;
    std::unique_ptr<console::Host> host = MakeInteractiveHost(command_line, open_window, why_not, in_terminal);
    if (!host) {
        std::cerr << "scoreboard: " << why_not << "\n";
        return kUsageExitCode;
    }
    // NO_COLOR (no-color.org) in a terminal: the program's own monochrome
    // form, as its M argument gives, which the terminal then draws in
    // renditions alone.
    CommandLine run = command_line;
    const char* no_color = getenv("NO_COLOR");
    if (in_terminal && no_color && *no_color) run.program_arguments.insert(run.program_arguments.begin(), "M");
    std::optional<hosts::ServingHost> serving;
    if (live_feed) serving.emplace(*host, *live_feed);
    console::Host& shown = serving ? static_cast<console::Host&>(*serving) : *host;
    return RunOnPc(shown, run, run.clock.value_or(LocalTimeOfDay()), 0);
}

}  // namespace app
