#include "app/platform.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "hosts/terminal/terminal_host.h"

namespace app {

std::chrono::nanoseconds LocalTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    using namespace std::chrono;
    return hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec) + nanoseconds(now.tv_nsec);
}

bool DisplaySet() { return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY") || getenv("SDL_VIDEODRIVER"); }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO); }

std::unique_ptr<console::Host> OpenTerminal(const hosts::HostOptions& options, std::string& why_not) {
    return hosts::CreateTerminalHost(options, why_not);
}

}  // namespace app
