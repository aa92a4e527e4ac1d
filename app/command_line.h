#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/adapter_config.h"
#include "hosts/serve/serve_address.h"

namespace app {

enum class Frontend { Auto, Window, Terminal, Headless };

// The platform's options, taken off the command line before the program
// sees the rest of it.
struct CommandLine {
    Frontend frontend = Frontend::Auto;
    std::string adapter_name = "vga";
    console::AdapterConfig adapter = *console::AdapterPreset("vga");
    bool fullscreen = false;
    int display = 0;
    bool mute = false;
    std::optional<int> audience;  // --audience[=N]: the hall's window on display N; -1 the last
    std::optional<hosts::ServeAddress> serve;  // --serve[=ADDRESS:PORT]: the live page
    std::optional<std::chrono::nanoseconds> clock;  // --clock, time since midnight
    bool help = false;
    bool version = false;
    std::vector<std::string> program_arguments;
};

struct ParsedCommandLine {
    std::optional<CommandLine> command_line;
    std::string error;  // one line naming the bad option and the accepted values
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();

// The version that the build's project() holds.
std::string VersionText();

// Text from outside as it may be shown on a terminal: control bytes, bytes
// that are not UTF-8 and backslashes written as \xHH and \\, so that no
// argument can move the cursor or reprogram the terminal it is reported on.
std::string Shown(std::string_view text);

}  // namespace app
