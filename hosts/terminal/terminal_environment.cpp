#include "hosts/terminal/terminal_environment.h"

#include <langinfo.h>
#include <term.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace hosts {

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The locale's character set for LC_CTYPE, as the user's environment
// (LC_ALL, LC_CTYPE, LANG) sets it, leaving the process's own locale as it was.
bool LocaleIsUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    if (!std::setlocale(LC_CTYPE, "")) return true;  // a locale not installed: keep UTF-8, as the terminal likely is
    const std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset == "UTF-8" || codeset == "utf8";
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() {
    TerminalEnvironment environment;
    environment.term = std::string(Variable("TERM"));
    const std::string_view colors = Variable("COLORTERM");
    environment.truecolor = colors == "truecolor" || colors == "24bit";
    environment.no_color = !Variable("NO_COLOR").empty();
    environment.in_tmux = !Variable("TMUX").empty();
    environment.linux_console = environment.term == "linux";
    environment.utf8 = LocaleIsUtf8();
    environment.colors256 = environment.term.find("256color") != std::string::npos;
    if (environment.term == "dumb") environment.can_place_cursor = false;
    // A terminal terminfo does not know is taken as the ANSI terminal it
    // most likely is; one it knows is asked.
    int error = 0;
    if (!environment.term.empty() && setupterm(environment.term.c_str(), -1, &error) == 0) {
        char cup[] = "cup";
        char colors_name[] = "colors";
        const char* move = tigetstr(cup);
        if (move == nullptr || move == reinterpret_cast<char*>(-1)) environment.can_place_cursor = false;
        if (tigetnum(colors_name) >= 256) environment.colors256 = true;
        del_curterm(cur_term);
    }
    return environment;
}

std::string CannotPlaceCursorMessage(const TerminalEnvironment& environment) {
    return "the terminal (TERM=" + environment.term +
           ") cannot place the cursor, which the board needs; run it in a terminal such as kitty or xterm, "
           "or in the window (--frontend=window)";
}

}  // namespace hosts
