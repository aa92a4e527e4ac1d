#include "app/platform.h"

#include <io.h>
#include <windows.h>

namespace app {

std::chrono::nanoseconds LocalTimeOfDay() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    using namespace std::chrono;
    return hours(local.wHour) + minutes(local.wMinute) + seconds(local.wSecond) + milliseconds(local.wMilliseconds);
}

bool DisplaySet() { return true; }

bool StandardInputIsTerminal() { return _isatty(0) != 0; }

// The terminal host reads a Unix terminal's bytes; a Windows console gives
// key events instead, and no console here could test a host for them.
std::unique_ptr<console::Host> OpenTerminal(const hosts::HostOptions&, std::string& why_not) {
    why_not = "the terminal front-end is not available on Windows; use the window (--frontend=window) "
              "or the bench (--frontend=headless)";
    return nullptr;
}

}  // namespace app
