#include "command_line.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <charconv>
#include <cstdint>
#include <string_view>

namespace app {

namespace {

bool ParseInt(std::string_view text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// HH:MM:SS.hh, exactly two digits each.
std::optional<std::chrono::nanoseconds> ParseClock(std::string_view text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    if (!ParseInt(text.substr(0, 2), 0, 23, hour) || !ParseInt(text.substr(3, 2), 0, 59, minute) ||
        !ParseInt(text.substr(6, 2), 0, 59, second) || !ParseInt(text.substr(9, 2), 0, 99, hundredths)) {
        return std::nullopt;
    }
    using namespace std::chrono;
    return hours(hour) + minutes(minute) + seconds(second) + milliseconds(hundredths * 10);
}

// ADDRESS:PORT, the address numeric: IPv4 dotted, IPv6 in brackets.
std::optional<hosts::ServeAddress> ParseServeAddress(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string address(text.substr(0, colon));
    int port = 0;
    if (!ParseInt(text.substr(colon + 1), 0, 65535, port)) return std::nullopt;
    unsigned char bytes[16];
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
        if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return std::nullopt;
    } else if (inet_pton(AF_INET, address.c_str(), bytes) != 1) {
        return std::nullopt;
    }
    return hosts::ServeAddress{address, static_cast<uint16_t>(port)};
}

ParsedCommandLine Error(std::string message) { return {std::nullopt, std::move(message)}; }

// The length of the UTF-8 sequence at the start of text that stands for a
// printable character, or 0 (a broken or overlong sequence, a surrogate, a C1
// control, which some terminals obey as ESC would be obeyed).
size_t PrintableUtf8Length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code >= 0x80 && code <= 0x9F) return 0;
    return length;
}

}  // namespace

std::string Shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            shown += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
            ++i;
        } else if (size_t length = byte >= 0x80 ? PrintableUtf8Length(text.substr(i)) : 0; length > 0) {
            shown += text.substr(i, length);
            i += length;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
            ++i;
        }
    }
    return shown;
}

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string
// once inlined.
std::string Quoted(std::string_view argument) {
    std::string quoted = "'";
    quoted += Shown(argument);
    quoted += '\'';
    return quoted;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool options_done = false;
    for (const std::string& argument : arguments) {
        std::string_view word = argument;
        // -h is the short form every Linux user tries first; after a lone
        // -- it is the program's own word like any other.
        if (!options_done && word == "-h") {
            result.help = true;
            continue;
        }
        if (options_done || word.substr(0, 2) != "--") {
            result.program_arguments.push_back(argument);
            continue;
        }
        if (word == "--") {
            options_done = true;
            continue;
        }
        size_t equals = word.find('=');
        std::string_view name = word.substr(0, equals);
        std::optional<std::string_view> value;
        if (equals != std::string_view::npos) value = word.substr(equals + 1);
        auto flag = [&](bool& target) -> bool {
            if (value) return false;
            target = true;
            return true;
        };
        if (name == "--frontend") {
            if (value == "auto") result.frontend = Frontend::Auto;
            else if (value == "window") result.frontend = Frontend::Window;
            else if (value == "terminal") result.frontend = Frontend::Terminal;
            else if (value == "headless") result.frontend = Frontend::Headless;
            else return Error("scoreboard: bad option " + Quoted(argument) + ": --frontend takes auto, window, terminal or headless");
        } else if (name == "--adapter") {
            auto preset = value ? console::AdapterPreset(*value) : std::nullopt;
            if (!preset) {
                return Error("scoreboard: bad option " + Quoted(argument) + ": --adapter takes " +
                             std::string(console::AdapterPresetNames()));
            }
            result.adapter = *preset;
            result.adapter_name = std::string(*value);
        } else if (name == "--display") {
            if (!value || !ParseInt(*value, 0, 63, result.display)) {
                return Error("scoreboard: bad option " + Quoted(argument) + ": --display takes a screen number 0..63, as --display=N");
            }
        } else if (name == "--clock") {
            auto clock = value ? ParseClock(*value) : std::nullopt;
            if (!clock) {
                return Error("scoreboard: bad option " + Quoted(argument) + ": --clock takes a time of day HH:MM:SS.hh, as --clock=12:00:00.00");
            }
            result.clock = clock;
        } else if (name == "--audience") {
            int display = -1;
            if (value && !ParseInt(*value, 0, 63, display)) {
                return Error("scoreboard: bad option " + Quoted(argument) +
                             ": --audience takes a screen number 0..63, as --audience=N, or none for the last");
            }
            result.audience = display;
        } else if (name == "--serve") {
            auto where = value ? ParseServeAddress(*value) : hosts::ServeAddress{};
            if (!where) {
                return Error("scoreboard: bad option " + Quoted(argument) +
                             ": --serve takes a numeric address and a port, as --serve=0.0.0.0:8025 or --serve=[::1]:8025");
            }
            result.serve = where;
        } else if (name == "--fullscreen") {
            if (!flag(result.fullscreen)) return Error("scoreboard: bad option " + Quoted(argument) + ": --fullscreen takes no value");
        } else if (name == "--mute") {
            if (!flag(result.mute)) return Error("scoreboard: bad option " + Quoted(argument) + ": --mute takes no value");
        } else if (name == "--help") {
            if (!flag(result.help)) return Error("scoreboard: bad option " + Quoted(argument) + ": --help takes no value");
        } else if (name == "--version") {
            if (!flag(result.version)) return Error("scoreboard: bad option " + Quoted(argument) + ": --version takes no value");
        } else {
            return Error("scoreboard: unknown option " + Quoted(argument) +
                         ": the options are --frontend=, --adapter=, --fullscreen, --display=, --audience, --mute, --serve, --clock=, --help, --version and --");
        }
    }
    return {result, {}};
}

std::string HelpText() {
    return "Usage: scoreboard [--frontend=auto|window|terminal|headless] [--adapter=NAME]\n"
           "                  [--fullscreen] [--display=N] [--audience[=N]] [--mute]\n"
           "                  [--serve[=ADDRESS:PORT]] [--clock=HH:MM:SS.hh] [-h|--help]\n"
           "                  [--version] [--] [ARGUMENT...]\n"
           "\n"
           "A full-screen electronic scoreboard. The argument M (or m) shows every colour\n"
           "in its monochrome form.\n"
           "\n"
           "  --frontend=F   auto (default): the window where a display opens, else the\n"
           "                 terminal; window; terminal; headless: the test bench, which\n"
           "                 reads a script on standard input in virtual time\n"
           "  --adapter=A    the display adapter the PC reports: vga (default), vga-mono,\n"
           "                 mcga, mcga-mono, ega, ega-mono, cga, mda, none\n"
           "  --fullscreen   start the window full screen (F11 or Alt+Enter toggles it)\n"
           "  --display=N    open the window on screen N (0 is the first)\n"
           "  --audience[=N] the board for the hall too, full screen on screen N (default:\n"
           "                 the last); keys stay with the operator's window\n"
           "  --mute         no sound from the speaker\n"
           "  --serve[=A:P]  show the board live to browsers at http://A:P/ (default\n"
           "                 127.0.0.1:8025; 0.0.0.0:8025 shares it on the network)\n"
           "  --clock=T      the PC's time of day at start, as HH:MM:SS.hh, for tests\n"
           "                 (default: the local time; 12:00:00.00 on the bench)\n"
           "  -h, --help     this text\n"
           "  --version      the version\n"
           "  --             what follows is the program's own command line\n"
           "\n"
           "Keys: F1 shows the help sheet on the board. Left and right Shift score (Ctrl with\n"
           "them takes a point away); so, in every window and terminal, do Insert/Delete\n"
           "for the home team (+1/-1) and Page Up/Page Down for the visitors. Ctrl-Q quits.\n"
           "The manual, man scoreboard, tells the keys, exit codes and environment.\n";
}

std::string VersionText() { return "scoreboard " SCOREBOARD_VERSION "\n"; }

}  // namespace app
