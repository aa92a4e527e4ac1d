#include "hosts/terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using console::TextScreen;
using hosts::RenderCapabilities;
using hosts::RenderDiff;
using hosts::TerminalPicture;

struct Screen {
    std::array<uint8_t, TextScreen::kBytes> cells{};
    TextScreen view;

    explicit Screen(bool monochrome = false) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
        view.cells = cells.data();
        view.cursor_visible = false;
        view.display = monochrome ? console::DisplayKind::Monochrome : console::DisplayKind::Color;
    }
    Screen(const Screen& other) : cells(other.cells), view(other.view) { view.cells = cells.data(); }

    void Put(int column, int row, uint8_t ch, uint8_t attribute) {
        cells[static_cast<size_t>((row * TextScreen::kColumns + column) * 2)] = ch;
        cells[static_cast<size_t>((row * TextScreen::kColumns + column) * 2 + 1)] = attribute;
    }
};

// Printable form of terminal bytes for failure messages.
std::string Visible(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\x1b') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

RenderCapabilities Terminal(int columns = 80, int rows = 25) {
    RenderCapabilities capabilities;
    capabilities.terminal_columns = columns;
    capabilities.terminal_rows = rows;
    return capabilities;
}

struct DiffCase {
    const char* name;
    std::function<void(Screen&)> change;
    std::string bytes;
    RenderCapabilities capabilities = Terminal();
    bool monochrome = false;
};

// From a blank screen (blanks in 07h, cursor hidden) that the terminal
// already shows, to the changed screen: the bytes written.
TEST(TerminalRender, WritesOnlyTheChangedCellsWithTheCheapestMoves) {
    RenderCapabilities truecolor = Terminal();
    truecolor.truecolor = true;
    RenderCapabilities linux_console = Terminal();
    linux_console.bright_with_bold = true;
    const DiffCase cases[] = {
        {"nothing changed", [](Screen&) {}, ""},
        {"one cell", [](Screen& s) { s.Put(10, 5, 'X', 0x07); }, "\x1b[6;11HX"},
        {"adjacent cells", [](Screen& s) { s.Put(10, 5, 'X', 0x07); s.Put(11, 5, 'Y', 0x07); }, "\x1b[6;11HXY"},
        {"a short gap is written again", [](Screen& s) { s.Put(10, 5, 'X', 0x07); s.Put(13, 5, 'Y', 0x07); },
         "\x1b[6;11HX  Y"},
        {"a long gap is jumped", [](Screen& s) { s.Put(10, 5, 'X', 0x07); s.Put(20, 5, 'Y', 0x07); },
         "\x1b[6;11HX\x1b[9CY"},
        {"a gap in another colour is jumped",
         [](Screen& s) { s.Put(10, 5, 'X', 0x1F); s.Put(13, 5, 'Y', 0x1F); },
         "\x1b[6;11H\x1b[97;44mX\x1b[2CY"},
        {"the row below", [](Screen& s) { s.Put(10, 5, 'X', 0x07); s.Put(10, 6, 'Y', 0x07); },
         "\x1b[6;11HX\x1b[B\x1b[DY"},
        {"after the last column", [](Screen& s) { s.Put(79, 5, 'X', 0x07); s.Put(0, 6, 'Y', 0x07); },
         "\x1b[6;80HX\x1b[7HY"},
        {"16 colours in the ANSI order", [](Screen& s) { s.Put(10, 5, 'X', 0x1E); }, "\x1b[6;11H\x1b[93;44mX"},
        {"dark colours", [](Screen& s) { s.Put(10, 5, 'X', 0x46); }, "\x1b[6;11H\x1b[33;41mX"},
        {"24-bit colour", [](Screen& s) { s.Put(10, 5, 'X', 0x1E); },
         "\x1b[6;11H\x1b[38;2;255;255;85;48;2;0;0;170mX", truecolor},
        {"brown in 24-bit colour", [](Screen& s) { s.Put(10, 5, 'X', 0x06); }, "\x1b[6;11H\x1b[38;2;170;85;0mX",
         truecolor},
        {"blink bit", [](Screen& s) { s.Put(10, 5, 'X', 0x87); }, "\x1b[6;11H\x1b[5mX"},
        {"bright as bold on the Linux console", [](Screen& s) { s.Put(10, 5, 'X', 0x0F); },
         "\x1b[6;11H\x1b[1;37mX", linux_console},
        {"code page 437", [](Screen& s) { s.Put(10, 5, 219, 0x07); s.Put(11, 5, 176, 0x07); s.Put(12, 5, 205, 0x07); },
         "\x1b[6;11H\xe2\x96\x88\xe2\x96\x91\xe2\x95\x90"},
        {"code 0 is a blank", [](Screen& s) { s.Put(10, 5, 'X', 0x07); s.Put(11, 5, 0, 0x07); }, "\x1b[6;11HX "},
        {"cursor shown as an underline",
         [](Screen& s) {
             s.view.cursor_visible = true;
             s.view.cursor_column = 0;
             s.view.cursor_row = 24;
         },
         "\x1b[25H\x1b[3 q\x1b[?25h"},
        {"cursor shown as a block",
         [](Screen& s) {
             s.view.cursor_visible = true;
             s.view.cursor_column = 4;
             s.view.cursor_row = 2;
             s.view.cursor_start = 0;
         },
         "\x1b[3;5H\x1b[1 q\x1b[?25h"},
        {"centred in a larger terminal", [](Screen& s) { s.Put(10, 5, 'X', 0x07); }, "\x1b[8;21HX", Terminal(100, 30)},
        {"monochrome reverse", [](Screen& s) { s.Put(10, 5, 'X', 0x70); }, "\x1b[6;11H\x1b[7mX", Terminal(), true},
        {"monochrome bright", [](Screen& s) { s.Put(10, 5, 'X', 0x0F); }, "\x1b[6;11H\x1b[1mX", Terminal(), true},
        {"monochrome underline", [](Screen& s) { s.Put(10, 5, 'X', 0x01); }, "\x1b[6;11H\x1b[4mX", Terminal(), true},
        {"monochrome invisible", [](Screen& s) { s.Put(10, 5, 'X', 0x00); }, "\x1b[6;11H ", Terminal(), true},
        {"monochrome normal", [](Screen& s) { s.Put(10, 5, 'X', 0x07); }, "\x1b[6;11HX", Terminal(), true},
        {"monochrome black on blue is normal", [](Screen& s) { s.Put(10, 5, 'X', 0x10); }, "\x1b[6;11HX", Terminal(),
         true},
        {"monochrome underline on any background", [](Screen& s) { s.Put(10, 5, 'X', 0x71); }, "\x1b[6;11H\x1b[4mX",
         Terminal(), true},
    };
    for (const DiffCase& c : cases) {
        Screen before(c.monochrome);
        TerminalPicture shown = RenderDiff(TerminalPicture{}, before.view, c.capabilities).picture;
        Screen after(before);
        c.change(after);
        auto result = RenderDiff(shown, after.view, c.capabilities);
        EXPECT_EQ(Visible(result.bytes), Visible(c.bytes)) << c.name;
        // What the picture says the terminal shows is now the new screen.
        EXPECT_EQ(RenderDiff(result.picture, after.view, c.capabilities).bytes, "") << c.name;
    }
}

TEST(TerminalRender, AFirstFrameClearsAndDrawsEveryCell) {
    Screen screen;
    std::string expected = "\x1b[0m\x1b[H\x1b[2J\x1b[H\x1b[37;40m" + std::string(80, ' ');
    for (int row = 2; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + "H" + std::string(80, ' ');
    expected += "\x1b[?25l";
    EXPECT_EQ(Visible(RenderDiff(TerminalPicture{}, screen.view, Terminal()).bytes), Visible(expected));
}

// The notice's lines, centred over the screen, fill the rows above it and
// then those below it.
TEST(TerminalRender, ANoticeStandsBesideTheScreenWhereThereIsRoom) {
    Screen screen;
    struct Case {
        int columns, rows;
        std::vector<std::string> lines;
        std::string start;
    };
    const Case cases[] = {
        {80, 27, {"NOTE"}, "\x1b[0m\x1b[H\x1b[2J\x1b[1;39HNOTE\x1b[2H"},                      // the row above
        {80, 26, {"NOTE"}, "\x1b[0m\x1b[H\x1b[2J\x1b[26;39HNOTE\x1b[H"},                     // the row below
        {80, 27, {"NOTE", "MORE"}, "\x1b[0m\x1b[H\x1b[2J\x1b[1;39HNOTE\x1b[27;39HMORE\x1b[2H"},  // above, then below
        {100, 30, {"NOTE", "MORE"}, "\x1b[0m\x1b[H\x1b[2J\x1b[1;49HNOTE\x1b[2;49HMORE\x1b[3;11H"},
        {80, 25, {"NOTE"}, "\x1b[0m\x1b[H\x1b[2J\x1b[H\x1b[37;40m"},                          // no room
    };
    for (const Case& c : cases) {
        RenderCapabilities capabilities = Terminal(c.columns, c.rows);
        capabilities.notice = c.lines;
        std::string bytes = RenderDiff(TerminalPicture{}, screen.view, capabilities).bytes;
        EXPECT_EQ(Visible(bytes.substr(0, c.start.size())), Visible(c.start)) << c.columns << "x" << c.rows;
    }
}

TEST(TerminalRender, SwitchingBetweenColourAndMonochromeRedrawsEverything) {
    Screen colour;
    TerminalPicture shown = RenderDiff(TerminalPicture{}, colour.view, Terminal()).picture;
    Screen mono(true);
    std::string bytes = RenderDiff(shown, mono.view, Terminal()).bytes;
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

TEST(TerminalRender, TooSmallShowsTheSizeNeededAndTheSizeThereIs) {
    struct Case {
        int columns, rows;
        std::string line;
    };
    const Case cases[] = {
        {70, 20, "The scoreboard needs a terminal of 80x25; this one is 70x20."},
        {40, 30, "Needs 80x25, has 40x30"},
        {20, 10, "80x25 > 20x10"},
        {8, 5, "80x25 > "},
    };
    for (const Case& c : cases) {
        std::string bytes = hosts::RenderTooSmall(Terminal(c.columns, c.rows));
        EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[?25l", 0), 0u) << c.columns;
        EXPECT_NE(bytes.find(c.line), std::string::npos) << Visible(bytes);
        EXPECT_LE(c.line.size(), static_cast<size_t>(c.columns));
    }
}

// The cube's and grey ramp's nearest: green, red and yellow as the PC has
// them, not as the terminal's theme paints its 16.
TEST(TerminalRender, PcColoursTakeTheNearestOfThe256) {
    const int nearest[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(hosts::Nearest256Color(pc), nearest[pc]) << pc;

    RenderCapabilities colors256 = Terminal();
    colors256.colors256 = true;
    Screen screen;
    screen.Put(0, 0, 'A', 0x1A);  // bright green on blue
    const std::string bytes = RenderDiff(TerminalPicture{}, screen.view, colors256).bytes;
    EXPECT_NE(bytes.find("\x1b[38;5;83;48;5;19mA"), std::string::npos) << Visible(bytes);
}

// NO_COLOR: the cells as a monochrome display reads them, in renditions,
// and not one colour parameter (30..37, 38, 40..47, 48, 90..97, 100..107).
TEST(TerminalRender, NoColorWritesRenditionsOnly) {
    RenderCapabilities no_color = Terminal();
    no_color.no_color = true;
    Screen screen;
    screen.Put(0, 0, 'N', 0x07);
    screen.Put(1, 0, 'B', 0x0F);
    screen.Put(2, 0, 'R', 0x70);
    screen.Put(3, 0, 'G', 0x1A);
    const std::string bytes = RenderDiff(TerminalPicture{}, screen.view, no_color).bytes;
    EXPECT_NE(bytes.find("N\x1b[1mB\x1b[22;7mR\x1b[1;27mG"), std::string::npos) << Visible(bytes);
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') continue;
        std::string parameters = bytes.substr(at + 2, end - at - 2) + ";";
        for (size_t from = 0, to; (to = parameters.find(';', from)) != std::string::npos; from = to + 1) {
            const int parameter = std::atoi(parameters.substr(from, to - from).c_str());
            EXPECT_TRUE(parameter < 30 || parameter == 39 || parameter == 49) << Visible(bytes);
        }
    }
}

// A locale that is not UTF-8: every byte ASCII, blocks as #, frames as + - |.
TEST(TerminalRender, AsciiStandInsWhereTheLocaleIsNotUtf8) {
    struct Case {
        uint8_t ch;
        char stand_in;
    };
    for (Case c : {Case{'A', 'A'}, Case{219, '#'}, Case{220, '#'}, Case{176, '#'}, Case{178, '#'}, Case{254, '#'},
                   Case{196, '-'}, Case{205, '-'}, Case{179, '|'}, Case{186, '|'}, Case{201, '+'}, Case{218, '+'},
                   Case{197, '+'}, Case{130, 'e'}, Case{142, 'A'}, Case{225, 'B'}, Case{1, 'O'}, Case{0, ' '},
                   Case{255, ' '}, Case{253, '2'}}) {
        EXPECT_EQ(hosts::AsciiStandIn(c.ch), c.stand_in) << int{c.ch};
    }
    for (int ch = 0; ch < 256; ++ch) {
        const char stand_in = hosts::AsciiStandIn(static_cast<uint8_t>(ch));
        EXPECT_TRUE(stand_in >= 32 && stand_in < 127) << ch;
    }
    RenderCapabilities ascii = Terminal();
    ascii.ascii_only = true;
    Screen screen;
    for (int column = 0; column < 80; ++column) screen.Put(column, 3, static_cast<uint8_t>(128 + column), 0x07);
    const std::string bytes = RenderDiff(TerminalPicture{}, screen.view, ascii).bytes;
    for (char byte : bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80u);
}

TEST(TerminalRender, PcColoursMapToTheAnsiOrder) {
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(hosts::PcToAnsiColor(pc), ansi[pc]) << pc;
}

}  // namespace
