#pragma once

// What the terminal and the user's environment say the terminal host may
// draw with: read once at start from TERM (through terminfo), COLORTERM,
// NO_COLOR, TMUX and the locale's character set.

#include <string>

namespace hosts {

struct TerminalEnvironment {
    std::string term;               // TERM as set, "" when unset
    bool can_place_cursor = true;   // false for TERM=dumb and terminfo entries without cup
    bool truecolor = false;         // COLORTERM says truecolor or 24bit
    bool colors256 = false;         // terminfo (or a *-256color TERM) gives 256 colours
    bool no_color = false;          // NO_COLOR set to anything non-empty (no-color.org)
    bool utf8 = true;               // the locale's character set is UTF-8
    bool linux_console = false;     // TERM=linux: no 90..97, no cursor styles
    bool in_tmux = false;           // TMUX set
};

TerminalEnvironment ReadTerminalEnvironment();

// The one line said when the terminal cannot show the board, naming TERM.
std::string CannotPlaceCursorMessage(const TerminalEnvironment& environment);

}  // namespace hosts
