#include "terminal_render.h"

#include <algorithm>

#include "console/cp437.h"

namespace hosts {

namespace {

using console::TextScreen;

// Rewriting unchanged cells is only worth it over a short gap.
constexpr int kLongestRewrittenGap = 8;

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// CSI n letter, with n left out when it is 1.
void AppendCountedMove(std::string& out, int count, char letter) {
    out += "\x1b[";
    if (count != 1) AppendNumber(out, count);
    out += letter;
}

void AppendCursorPosition(std::string& out, int row1, int column1) {
    out += "\x1b[";
    if (row1 != 1 || column1 != 1) AppendNumber(out, row1);
    if (column1 != 1) {
        out += ';';
        AppendNumber(out, column1);
    }
    out += 'H';
}

class Renderer {
public:
    Renderer(TerminalPicture& picture, std::string& out, const TextScreen& next, const RenderCapabilities& capabilities)
        : picture_(picture), out_(out), next_(next), capabilities_(capabilities),
          origin_column_(capabilities.OriginColumn()), origin_row_(capabilities.OriginRow()) {}

    void MoveTo(int row, int column) {
        if (picture_.at_row == row && picture_.at_column == column) return;
        std::string best;
        AppendCursorPosition(best, origin_row_ + row + 1, origin_column_ + column + 1);
        if (picture_.at_row >= 0 && picture_.at_column >= 0) {
            const int dy = row - picture_.at_row;
            const int dx = column - picture_.at_column;
            std::string relative;
            if (dy != 0) AppendCountedMove(relative, dy < 0 ? -dy : dy, dy < 0 ? 'A' : 'B');
            if (dx != 0) AppendCountedMove(relative, dx < 0 ? -dx : dx, dx < 0 ? 'D' : 'C');
            if (relative.size() < best.size()) best = relative;
            if (dy == 0) {
                std::string absolute_column = "\x1b[";
                AppendNumber(absolute_column, origin_column_ + column + 1);
                absolute_column += 'G';
                if (absolute_column.size() < best.size()) best = absolute_column;
                if (dx > 0 && dx <= kLongestRewrittenGap) {
                    std::string rewrite;
                    if (RewriteGap(row, picture_.at_column, column, rewrite) && rewrite.size() < best.size()) {
                        best = rewrite;
                    }
                }
            }
        }
        out_ += best;
        picture_.at_row = row;
        picture_.at_column = column;
    }

    void SetPen(const Pen& pen) {
        if (picture_.pen_known && picture_.pen == pen) return;
        const Pen& old = picture_.pen;
        std::string parameters;
        const auto add = [&parameters](std::string_view parameter) {
            if (!parameters.empty()) parameters += ';';
            parameters += parameter;
        };
        if (!picture_.pen_known) {
            add("0");
            Pen plain;
            AddChanges(plain, pen, add);
        } else {
            AddChanges(old, pen, add);
        }
        out_ += "\x1b[";
        out_ += parameters;
        out_ += 'm';
        picture_.pen = pen;
        picture_.pen_known = true;
    }

    // The pen and the character that show a cell.
    Pen CellPen(uint8_t attribute, uint8_t& ch) const {
        bool blank = false;
        Pen pen = PenFor(attribute, next_.display, capabilities_, blank);
        if (blank) ch = ' ';
        // In ASCII a full block is a blank in reverse video: as solid as the
        // block itself, so the big digits stay slabs, not hatching.
        if (capabilities_.ascii_only && ch == 219) {
            ch = ' ';
            pen.reverse = !pen.reverse;
        }
        return pen;
    }

    // Draws one cell at the terminal's cursor, which stands on it.
    void PutCell(int row, int column, uint8_t ch, uint8_t attribute) {
        uint8_t shown = ch;
        Pen pen = CellPen(attribute, shown);
        MoveTo(row, column);
        SetPen(pen);
        AppendGlyph(out_, shown, capabilities_);
        size_t at = static_cast<size_t>((row * TextScreen::kColumns + column) * 2);
        picture_.cells[at] = ch;
        picture_.cells[at + 1] = attribute;
        // In the terminal's last column the cursor stays put (autowrap is off)
        // or waits to wrap (if something turned it on): not worth trusting.
        if (origin_column_ + column + 1 >= capabilities_.terminal_columns) {
            picture_.at_row = picture_.at_column = -1;
        } else {
            ++picture_.at_column;
        }
    }

    static void AppendGlyph(std::string& out, uint8_t ch, const RenderCapabilities& capabilities) {
        if (capabilities.ascii_only) {
            out += AsciiStandIn(ch);
        } else {
            console::AppendUtf8(out, ch);
        }
    }

private:
    template <typename Add>
    void AddChanges(const Pen& from, const Pen& to, const Add& add) {
        if (from.bold != to.bold) add(to.bold ? "1" : "22");
        if (from.underline != to.underline) add(to.underline ? "4" : "24");
        if (from.blink != to.blink) add(to.blink ? "5" : "25");
        if (from.reverse != to.reverse) add(to.reverse ? "7" : "27");
        if (from.foreground != to.foreground) add(ColorParameter(to.foreground, true));
        if (from.background != to.background) add(ColorParameter(to.background, false));
    }

    std::string ColorParameter(int color, bool foreground) const {
        if (color < 0) return foreground ? "39" : "49";
        if (capabilities_.truecolor) {
            uint32_t rgb = console::PcColorRgb(color);
            std::string parameter = foreground ? "38;2;" : "48;2;";
            AppendNumber(parameter, static_cast<int>(rgb >> 16));
            parameter += ';';
            AppendNumber(parameter, static_cast<int>(rgb >> 8 & 0xFF));
            parameter += ';';
            AppendNumber(parameter, static_cast<int>(rgb & 0xFF));
            return parameter;
        }
        if (capabilities_.colors256) {
            std::string parameter = foreground ? "38;5;" : "48;5;";
            AppendNumber(parameter, Nearest256Color(color));
            return parameter;
        }
        int ansi = PcToAnsiColor(color & 7);
        if (!foreground) return std::to_string(40 + ansi);
        if (color >= 8 && !capabilities_.bright_with_bold) return std::to_string(90 + ansi);
        return std::to_string(30 + ansi);
    }

    // The unchanged cells from `from` up to `to` written again as they are,
    // when the pen already shows them all.
    bool RewriteGap(int row, int from, int to, std::string& rewrite) const {
        if (!picture_.pen_known) return false;
        for (int column = from; column < to; ++column) {
            size_t at = static_cast<size_t>((row * TextScreen::kColumns + column) * 2);
            uint8_t shown = picture_.cells[at];
            Pen pen = CellPen(picture_.cells[at + 1], shown);
            if (!(pen == picture_.pen)) return false;
            AppendGlyph(rewrite, shown, capabilities_);
        }
        return true;
    }

    TerminalPicture& picture_;
    std::string& out_;
    const TextScreen& next_;
    const RenderCapabilities& capabilities_;
    const int origin_column_;
    const int origin_row_;
};

// DECSCUSR: a blinking block or a blinking underline, as the PC's blinking
// cursor.
int CursorStyleFor(const TextScreen& screen) {
    return console::CursorShapeOf(screen.cursor_start, screen.cursor_end).IsBlock() ? 1 : 3;
}

// The terminal row (0-based) of each notice line: as many as fit in the rows
// above the screen, ending on the row just above it, then the rows below.
std::vector<int> NoticeRows(const RenderCapabilities& capabilities) {
    std::vector<int> rows;
    if (!capabilities.LargeEnough()) return rows;
    const int lines = static_cast<int>(capabilities.notice.size());
    const int above = std::min(lines, capabilities.OriginRow());
    for (int i = 0; i < above; ++i) rows.push_back(capabilities.OriginRow() - above + i);
    for (int row = capabilities.OriginRow() + TextScreen::kRows;
         static_cast<int>(rows.size()) < lines && row < capabilities.terminal_rows; ++row) {
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

int PcToAnsiColor(int color) {
    // PC: black blue green cyan red magenta brown grey;
    // ANSI: black red green yellow blue magenta cyan white.
    static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[static_cast<size_t>(color & 7)];
}

int Nearest256Color(int color) {
    const uint32_t rgb = console::PcColorRgb(color & 15);
    const int red = static_cast<int>(rgb >> 16), green = static_cast<int>(rgb >> 8 & 0xFF),
              blue = static_cast<int>(rgb & 0xFF);
    // xterm's cube levels and its grey ramp, 8 + 10 n.
    static constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
    int best = 16;
    int best_distance = 1 << 30;
    const auto consider = [&](int index, int r, int g, int b) {
        const int distance = (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
        if (distance < best_distance) {
            best_distance = distance;
            best = index;
        }
    };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) consider(16 + 36 * r + 6 * g + b, kLevels[r], kLevels[g], kLevels[b]);
    for (int n = 0; n < 24; ++n) consider(232 + n, 8 + 10 * n, 8 + 10 * n, 8 + 10 * n);
    return best;
}

char AsciiStandIn(uint8_t ch) {
    if (ch >= 32 && ch < 127) return static_cast<char>(ch);
    if (ch == 0 || ch == 255) return ' ';
    // Shades and blocks, 176..178 and 219..223, and the small square 254.
    if ((ch >= 176 && ch <= 178) || (ch >= 219 && ch <= 223) || ch == 254) return '#';
    if (ch == 179 || ch == 186) return '|';
    if (ch == 196 || ch == 205) return '-';
    if (ch >= 180 && ch <= 218) return '+';
    // The control codes' graphic forms, 1..31, and 127, then 128..175 and
    // 224..253: a look-alike for each.
    static constexpr std::string_view kControls = " OO****.ooo??***><|!PS_|^v><L-^v";
    static constexpr std::string_view kLatin = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
    static constexpr std::string_view kGreek = "aBGpSsutFTOd8fen=+><||/~o..Vn2";
    if (ch < 32) return kControls[ch];
    if (ch == 127) return '^';
    if (ch >= 128 && ch < 176) return kLatin[ch - 128];
    return kGreek[ch - 224];
}

Pen PenFor(uint8_t attribute, console::DisplayKind display, const RenderCapabilities& capabilities, bool& blank) {
    // Without colour, every cell is read as a monochrome display reads it.
    if (capabilities.no_color) display = console::DisplayKind::Monochrome;
    const console::CellLook look = console::LookOfAttribute(attribute, display);
    Pen pen;
    blank = !look.visible;
    if (blank) return pen;
    pen.blink = look.blinks;
    pen.underline = look.underline;
    if (display == console::DisplayKind::Color) {
        pen.foreground = look.foreground;
        pen.background = look.background;
        pen.bold = capabilities.bright_with_bold && look.foreground >= 8;
        return pen;
    }
    // A monochrome display in the terminal's own two colours: its bright
    // shade as bold, its lit background as reverse video.
    pen.reverse = look.background != 0;
    pen.bold = look.foreground >= 8;
    return pen;
}

RenderResult RenderDiff(const TerminalPicture& shown, const console::TextScreen& next,
                        const RenderCapabilities& capabilities) {
    RenderResult result;
    result.picture = shown;
    TerminalPicture& picture = result.picture;
    std::string& out = result.bytes;
    const bool full = !shown.valid || shown.display != next.display;
    if (full) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        picture.pen = Pen{};
        picture.pen_known = true;
        picture.at_row = picture.at_column = -1;
        picture.cursor_style = 0;
        const std::vector<int> notice_rows = NoticeRows(capabilities);
        for (size_t i = 0; i < notice_rows.size(); ++i) {
            const std::string& line = capabilities.notice[i];
            const int width = std::min(static_cast<int>(line.size()), capabilities.terminal_columns);
            AppendCursorPosition(out, notice_rows[i] + 1, capabilities.OriginColumn() + (80 - width) / 2 + 1);
            out += line.substr(0, static_cast<size_t>(width));
        }
    }
    picture.display = next.display;

    Renderer renderer(picture, out, next, capabilities);
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            uint8_t ch = next.Char(column, row);
            uint8_t attribute = next.Attr(column, row);
            size_t at = static_cast<size_t>((row * TextScreen::kColumns + column) * 2);
            if (!full && picture.cells[at] == ch && picture.cells[at + 1] == attribute) continue;
            renderer.PutCell(row, column, ch, attribute);
        }
    }

    const bool cursor_known = !full;
    if (next.cursor_visible) {
        const int row = std::min(std::max(next.cursor_row, 0), TextScreen::kRows - 1);
        const int column = std::min(std::max(next.cursor_column, 0), TextScreen::kColumns - 1);
        renderer.MoveTo(row, column);
        if (capabilities.cursor_shape) {
            int style = CursorStyleFor(next);
            if (style != picture.cursor_style) {
                out += "\x1b[";
                AppendNumber(out, style);
                out += " q";
                picture.cursor_style = style;
            }
        }
        if (!cursor_known || !shown.cursor_visible) out += "\x1b[?25h";
        picture.cursor_row = row;
        picture.cursor_column = column;
    } else if (!cursor_known || shown.cursor_visible) {
        out += "\x1b[?25l";
    }
    picture.cursor_visible = next.cursor_visible;
    picture.valid = true;
    return result;
}

std::string RenderTooSmall(const RenderCapabilities& capabilities) {
    std::string needs = std::to_string(TextScreen::kColumns) + "x" + std::to_string(TextScreen::kRows);
    std::string has = std::to_string(capabilities.terminal_columns) + "x" + std::to_string(capabilities.terminal_rows);
    std::string line = "The scoreboard needs a terminal of " + needs + "; this one is " + has + ".";
    const auto width = static_cast<size_t>(capabilities.terminal_columns > 0 ? capabilities.terminal_columns : 0);
    if (line.size() > width) line = "Needs " + needs + ", has " + has;
    if (line.size() > width) line = needs + " > " + has;
    if (line.size() > width) line.resize(width);
    std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    int row = capabilities.terminal_rows > 0 ? (capabilities.terminal_rows + 1) / 2 : 1;
    int column = static_cast<int>((width - line.size()) / 2) + 1;
    AppendCursorPosition(out, row, column);
    out += line;
    return out;
}

}  // namespace hosts
