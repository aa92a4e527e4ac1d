#pragma once

// The emulated PC's text screen drawn in a terminal, as few bytes as it takes.
//
// Supports:
//  - code page 437 as UTF-8: blocks, shades, single and double lines and the
//    rest of the code page, code 0 as a blank
//  - the 16 PC colours exactly in 24-bit colour, else the nearest of the 256
//    where the terminal has them, else the 16 ANSI colours with the PC order
//    mapped to the ANSI order (PC 1 is blue, ANSI 1 is red)
//  - NO_COLOR: every cell in the monochrome renditions, no colour sequence
//  - a locale that is not UTF-8: an ASCII stand-in for every character
//    beyond ASCII (a full block as a reverse-video blank, # for the other
//    blocks and shades, + - | for frames)
//  - the blink bit as blinking text
//  - monochrome adapters as normal, bright, underlined, reverse and
//    invisible cells, the way an MDA shows its attributes
//  - the BIOS cursor: position, shown or hidden, block or underline shape
//  - only the cells that changed, with the cheapest cursor moves
//  - the 80x25 screen centred in a larger terminal, and one clear line in a
//    terminal that is too small

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/host.h"

namespace hosts {

struct RenderCapabilities {
    bool truecolor = false;          // COLORTERM says truecolor or 24bit
    bool bright_with_bold = false;   // bright foregrounds as bold + 30..37 (the Linux console)
    bool cursor_shape = true;        // the terminal takes DECSCUSR
    bool colors256 = false;          // the terminal has the xterm 256-colour palette
    bool no_color = false;           // NO_COLOR: renditions only, as a monochrome display
    bool ascii_only = false;         // the locale is not UTF-8: ASCII stand-ins
    int terminal_columns = 80;
    int terminal_rows = 25;
    // Lines shown beside the screen, in the rows above it and then below it;
    // the host gives only as many as there are rows to spare.
    std::vector<std::string> notice;

    int OriginColumn() const { return (terminal_columns - console::TextScreen::kColumns) / 2; }
    int OriginRow() const { return (terminal_rows - console::TextScreen::kRows) / 2; }
    bool LargeEnough() const {
        return terminal_columns >= console::TextScreen::kColumns && terminal_rows >= console::TextScreen::kRows;
    }
};

// The SGR state of the terminal's pen: colours as PC colour numbers (-1 the
// terminal's default) and the renditions.
struct Pen {
    int16_t foreground = -1;
    int16_t background = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// What the terminal shows once the bytes written so far have reached it.
struct TerminalPicture {
    bool valid = false;  // false: unknown, the next frame clears and draws everything
    std::array<uint8_t, console::TextScreen::kBytes> cells{};
    console::DisplayKind display = console::DisplayKind::Color;
    int cursor_column = 0;  // the BIOS cursor as drawn, 0-based screen cell
    int cursor_row = 0;
    bool cursor_visible = false;
    int cursor_style = 0;   // DECSCUSR style sent, 0 none yet
    // The terminal's own state after the bytes: its pen and where its cursor
    // stands, in screen cells (-1: not known).
    Pen pen;
    bool pen_known = false;
    int at_column = -1;
    int at_row = -1;
};

struct RenderResult {
    std::string bytes;
    TerminalPicture picture;
};

// The bytes that turn the terminal from `shown` into `next`, and what it then
// shows. With `shown` not valid the terminal is cleared and drawn whole.
RenderResult RenderDiff(const TerminalPicture& shown, const console::TextScreen& next,
                        const RenderCapabilities& capabilities);

// The one line shown while the terminal is smaller than the screen: the size
// it needs and the size it has. The terminal is cleared around it.
std::string RenderTooSmall(const RenderCapabilities& capabilities);

// The pen that shows an attribute's look (console::LookOfAttribute); `blank`
// is set for a cell whose character the display does not show.
Pen PenFor(uint8_t attribute, console::DisplayKind display, const RenderCapabilities& capabilities, bool& blank);

// The ANSI colour number 0..7 for a PC colour number 0..7.
int PcToAnsiColor(int color);

// The xterm 256-colour index nearest to a PC colour 0..15, from the colour
// cube and the grey ramp (16..255), never the 16 the terminal's theme sets.
int Nearest256Color(int color);

// The printable ASCII character that stands for a code page 437 character
// in a terminal that cannot show it: itself for 32..126, # for blocks and
// shades, + - | for frames, letters without their accents, a look-alike
// or ? for the rest.
char AsciiStandIn(uint8_t ch);

}  // namespace hosts
