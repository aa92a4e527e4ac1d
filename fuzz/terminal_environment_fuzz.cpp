// Any values of the variables the terminal host reads at start (NUL between
// them; one left out is unset): what it takes from them must follow from
// their values, and it must leave the process's own locale as it was.

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_environment.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr const char* kVariables[] = {"TERM", "COLORTERM", "NO_COLOR", "LANG", "LC_ALL", "LC_CTYPE", "TMUX"};
constexpr size_t kLongestValue = 4096;

// Sets a variable from a buffer of its own, written over in place: setenv
// would keep every value it was ever given.
void SetVariable(size_t which, const std::string& value) {
    static char entries[std::size(kVariables)][kLongestValue + 16];
    char* entry = entries[which];
    const std::string text = std::string(kVariables[which]) + "=" + value.substr(0, kLongestValue);
    std::copy(text.begin(), text.end(), entry);
    entry[text.size()] = '\0';
    putenv(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string values[std::size(kVariables)];
    bool set[std::size(kVariables)] = {};
    for (size_t i = 0; i < std::size(kVariables) && !input.empty(); ++i) {
        const size_t end = input.find('\0');
        values[i] = std::string(input.substr(0, std::min(end, kLongestValue)));
        set[i] = true;
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    for (size_t i = 0; i < std::size(kVariables); ++i) {
        if (set[i]) SetVariable(i, values[i]);
        else unsetenv(kVariables[i]);
    }
    const std::string locale_before = std::setlocale(LC_CTYPE, nullptr);

    const hosts::TerminalEnvironment environment = hosts::ReadTerminalEnvironment();

    Check(std::setlocale(LC_CTYPE, nullptr) == locale_before);
    Check(environment.term == values[0]);
    Check(environment.linux_console == (values[0] == "linux"));
    if (values[0] == "dumb") Check(!environment.can_place_cursor);
    Check(environment.truecolor == (values[1] == "truecolor" || values[1] == "24bit"));
    Check(environment.no_color == !values[2].empty());
    Check(environment.in_tmux == !values[6].empty());
    if (values[0].find("256color") != std::string::npos) Check(environment.colors256);
    Check(hosts::CannotPlaceCursorMessage(environment).find("TERM=" + values[0] + ")") != std::string::npos);
    return 0;
}
