// Any two screens and any terminal size through the terminal renderer: the
// bytes it writes, played on a small model of a terminal (autowrap off, as
// the host sets it), must leave every cell of the second screen showing its
// character in its pen, and the cursor where the BIOS cursor stands, whatever
// the first screen was; a terminal too small gets a line that fits it.
//
// Input: a byte of switches, the terminal's columns and rows (two bytes
// each), the first screen (4000 bytes) and its cursor (4 bytes), then edits
// to it for the second screen (3 bytes each: offset, offset, value).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "hosts/terminal/terminal_render.h"

namespace {

using console::TextScreen;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }
    bool Empty() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A colour as the terminal was told it: the default, an ANSI number 0..15,
// or a 24-bit colour.
struct Color {
    enum class Kind { Default, Ansi, Rgb } kind = Kind::Default;
    uint32_t value = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Rendition {
    Color foreground, background;
    bool bold = false, underline = false, blink = false, reverse = false;
    friend bool operator==(const Rendition&, const Rendition&) = default;
};

struct Cell {
    char32_t character = U' ';
    Rendition rendition;
};

// The part of a VT terminal that the renderer may use. Anything else it
// writes is a fault.
class ModelTerminal {
public:
    ModelTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * static_cast<size_t>(rows)) {}

    void Play(std::string_view bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1b) {
                i = Escape(bytes, i + 1);
            } else {
                Check(byte >= 0x20 && byte != 0x7f);
                char32_t character = 0;
                i = DecodeUtf8(bytes, i, character);
                Print(character);
            }
        }
    }

    const Cell& At(int row, int column) const {
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    }
    int Row() const { return row_; }
    int Column() const { return column_; }
    bool CursorShown() const { return cursor_shown_; }

private:
    static size_t DecodeUtf8(std::string_view bytes, size_t i, char32_t& character) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        Check(lead < 0x80 || lead >= 0xC2);
        Check(i + length <= bytes.size());
        character = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            Check((next & 0xC0) == 0x80);
            character = character << 6 | (next & 0x3F);
        }
        return i + length;
    }

    void Print(char32_t character) {
        Cell& cell = cells_[static_cast<size_t>(row_) * static_cast<size_t>(columns_) + static_cast<size_t>(column_)];
        cell.character = character;
        cell.rendition = pen_;
        // Autowrap is off: the last column takes every further character.
        if (column_ + 1 < columns_) ++column_;
    }

    size_t Escape(std::string_view bytes, size_t i) {
        Check(i < bytes.size() && bytes[i] == '[');
        ++i;
        bool private_mode = i < bytes.size() && bytes[i] == '?';
        if (private_mode) ++i;
        std::vector<int> parameters;
        int value = -1;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            if (bytes[i] == ';') {
                parameters.push_back(value);
                value = -1;
            } else {
                value = (value < 0 ? 0 : value * 10) + (bytes[i] - '0');
                Check(value < 1'000'000);
            }
            ++i;
        }
        parameters.push_back(value);
        bool space = i < bytes.size() && bytes[i] == ' ';
        if (space) ++i;
        Check(i < bytes.size());
        const char final_byte = bytes[i];
        const auto parameter = [&](size_t k, int fallback) {
            return k < parameters.size() && parameters[k] > 0 ? parameters[k] : fallback;
        };
        if (private_mode) {
            Check(parameters.size() == 1 && parameters[0] == 25 && (final_byte == 'h' || final_byte == 'l'));
            cursor_shown_ = final_byte == 'h';
        } else if (space) {
            Check(final_byte == 'q' && parameters.size() == 1);
        } else {
            switch (final_byte) {
            case 'H':
                row_ = Clamp(parameter(0, 1) - 1, rows_);
                column_ = Clamp(parameter(1, 1) - 1, columns_);
                break;
            case 'A': row_ = Clamp(row_ - parameter(0, 1), rows_); break;
            case 'B': row_ = Clamp(row_ + parameter(0, 1), rows_); break;
            case 'C': column_ = Clamp(column_ + parameter(0, 1), columns_); break;
            case 'D': column_ = Clamp(column_ - parameter(0, 1), columns_); break;
            case 'G': column_ = Clamp(parameter(0, 1) - 1, columns_); break;
            case 'J':
                Check(parameters.size() == 1 && parameters[0] == 2);
                for (Cell& cell : cells_) cell = Cell{U' ', Rendition{{}, pen_.background}};
                break;
            case 'm': Select(parameters); break;
            default: Check(false);
            }
        }
        return i + 1;
    }

    static int Clamp(int value, int limit) { return value < 0 ? 0 : value >= limit ? limit - 1 : value; }

    void Select(const std::vector<int>& parameters) {
        for (size_t k = 0; k < parameters.size(); ++k) {
            const int p = parameters[k] < 0 ? 0 : parameters[k];
            if (p == 0) pen_ = Rendition{};
            else if (p == 1) pen_.bold = true;
            else if (p == 22) pen_.bold = false;
            else if (p == 4) pen_.underline = true;
            else if (p == 24) pen_.underline = false;
            else if (p == 5) pen_.blink = true;
            else if (p == 25) pen_.blink = false;
            else if (p == 7) pen_.reverse = true;
            else if (p == 27) pen_.reverse = false;
            else if (p >= 30 && p <= 37) pen_.foreground = {Color::Kind::Ansi, static_cast<uint32_t>(p - 30)};
            else if (p >= 90 && p <= 97) pen_.foreground = {Color::Kind::Ansi, static_cast<uint32_t>(p - 90 + 8)};
            else if (p >= 40 && p <= 47) pen_.background = {Color::Kind::Ansi, static_cast<uint32_t>(p - 40)};
            else if (p == 39) pen_.foreground = {};
            else if (p == 49) pen_.background = {};
            else if (p == 38 || p == 48) {
                Check(k + 4 < parameters.size() && parameters[k + 1] == 2);
                uint32_t rgb = 0;
                for (size_t c = 2; c <= 4; ++c) {
                    Check(parameters[k + c] >= 0 && parameters[k + c] <= 255);
                    rgb = rgb << 8 | static_cast<uint32_t>(parameters[k + c]);
                }
                (p == 38 ? pen_.foreground : pen_.background) = {Color::Kind::Rgb, rgb};
                k += 4;
            } else {
                Check(false);
            }
        }
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    bool cursor_shown_ = true;
    Rendition pen_;
};

// What the terminal must have been told for a PC colour.
Color Expected(int color, bool foreground, const hosts::RenderCapabilities& capabilities) {
    if (color < 0) return {};
    if (capabilities.truecolor) return {Color::Kind::Rgb, console::PcColorRgb(color)};
    uint32_t ansi = static_cast<uint32_t>(hosts::PcToAnsiColor(color & 7));
    if (foreground && color >= 8 && !capabilities.bright_with_bold) ansi += 8;
    return {Color::Kind::Ansi, ansi};
}

void CheckShows(const ModelTerminal& terminal, const TextScreen& screen, const hosts::RenderCapabilities& capabilities) {
    const int top = capabilities.OriginRow();
    const int left = capabilities.OriginColumn();
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            bool blank = false;
            const hosts::Pen pen = hosts::PenFor(screen.Attr(column, row), screen.display, capabilities, blank);
            const Cell& cell = terminal.At(top + row, left + column);
            Check(cell.character == (blank ? U' ' : console::Cp437ToUnicode(screen.Char(column, row))));
            const Rendition wanted{Expected(pen.foreground, true, capabilities),
                                   Expected(pen.background, false, capabilities), pen.bold, pen.underline,
                                   pen.blink, pen.reverse};
            Check(cell.rendition == wanted);
        }
    }
    Check(terminal.CursorShown() == screen.cursor_visible);
    if (screen.cursor_visible) {
        Check(terminal.Row() == top + screen.cursor_row);
        Check(terminal.Column() == left + screen.cursor_column);
    }
}

void ReadCursor(Input& input, TextScreen& screen) {
    screen.cursor_column = input.Byte() % TextScreen::kColumns;
    screen.cursor_row = input.Byte() % TextScreen::kRows;
    const uint8_t shape = input.Byte();
    screen.cursor_start = shape & 0x0F;
    screen.cursor_end = shape >> 4;
    screen.cursor_visible = (input.Byte() & 1) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    const uint8_t switches = input.Byte();
    hosts::RenderCapabilities capabilities;
    capabilities.truecolor = (switches & 0x01) != 0;
    capabilities.bright_with_bold = (switches & 0x02) != 0;
    capabilities.cursor_shape = (switches & 0x04) != 0;
    if (switches & 0x20) capabilities.notice = {"This terminal does not show Shift: score with Insert/Delete (home)",
                                                "and Page Up/Page Down (visitors), one point a press."};
    // The window sizes a terminal reports, up to three times the screen each
    // way: larger ones only move the origin further.
    capabilities.terminal_columns = input.Word() % 241;
    capabilities.terminal_rows = input.Word() % 76;

    if (!capabilities.LargeEnough()) {
        const std::string bytes = hosts::RenderTooSmall(capabilities);
        if (capabilities.terminal_columns > 0 && capabilities.terminal_rows > 0) {
            ModelTerminal terminal(capabilities.terminal_columns, capabilities.terminal_rows);
            terminal.Play(bytes);
        }
        return 0;
    }

    std::vector<uint8_t> first(TextScreen::kBytes), second;
    for (uint8_t& byte : first) byte = input.Byte();
    TextScreen screen;
    screen.cells = first.data();
    screen.display = (switches & 0x08) ? console::DisplayKind::Monochrome : console::DisplayKind::Color;
    ReadCursor(input, screen);

    ModelTerminal terminal(capabilities.terminal_columns, capabilities.terminal_rows);
    hosts::RenderResult shown = hosts::RenderDiff(hosts::TerminalPicture{}, screen, capabilities);
    terminal.Play(shown.bytes);
    CheckShows(terminal, screen, capabilities);

    second = first;
    TextScreen next = screen;
    next.cells = second.data();
    next.display = (switches & 0x10) ? console::DisplayKind::Monochrome : console::DisplayKind::Color;
    ReadCursor(input, next);
    while (!input.Empty()) {
        const size_t at = input.Word() % TextScreen::kBytes;
        second[at] = input.Byte();
    }
    hosts::RenderResult changed = hosts::RenderDiff(shown.picture, next, capabilities);
    terminal.Play(changed.bytes);
    CheckShows(terminal, next, capabilities);
    // The picture the renderer keeps is what the terminal now shows.
    Check(hosts::RenderDiff(changed.picture, next, capabilities).bytes.empty());
    return 0;
}
