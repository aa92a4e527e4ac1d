#include "support/x11/screen_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/cell_look.h"
#include "console/cp437.h"
#include "hosts/window/text_renderer.h"

namespace support {

Cells ParseCells(const std::vector<std::string>& lines, size_t first) {
    Cells cells;
    for (int row = 0; row < 25; ++row) {
        const std::string& text = lines[first + static_cast<size_t>(row)];
        int column = 0;
        for (std::string_view rest = text; !rest.empty() && column < 80;) {
            const console::Utf8Char decoded = console::DecodeUtf8(rest);
            if (decoded.length == 0) break;
            rest.remove_prefix(decoded.length);
            uint8_t code = ' ';
            if (decoded.valid) console::UnicodeToCp437(decoded.character, code);
            cells.bytes[static_cast<size_t>((row * 80 + column) * 2)] = code;
            ++column;
        }
        const std::string& attrs = lines[first + 25 + static_cast<size_t>(row)];
        for (int c = 0; c < 80 && attrs.size() >= 160; ++c) {
            cells.bytes[static_cast<size_t>((row * 80 + c) * 2 + 1)] =
                static_cast<uint8_t>(std::stoi(attrs.substr(static_cast<size_t>(c * 2), 2), nullptr, 16));
        }
    }
    return cells;
}

std::string RunBench(const std::string& script, const std::string& options) {
    std::string script_path = "/tmp/window_screen_check_" + std::to_string(getpid()) + ".bench";
    std::ofstream(script_path) << script;
    std::string command = std::string(SCOREBOARD_BINARY) + " --frontend=headless " + options + " < " + script_path;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    std::remove(script_path.c_str());
    return output;
}

std::vector<Cells> BenchCellsEvery(const std::string& script, int step_ms, int count, const std::string& options) {
    std::string full = script;
    for (int i = 0; i < count; ++i) {
        if (i > 0) full += "wait " + std::to_string(step_ms) + "\n";
        full += "screen\nattrs\n";
    }
    std::istringstream out(RunBench(full, options));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    std::vector<Cells> screens;
    if (lines.size() < static_cast<size_t>(50 * count)) return screens;
    size_t first = lines.size() - static_cast<size_t>(50 * count);
    for (int i = 0; i < count; ++i) screens.push_back(ParseCells(lines, first + static_cast<size_t>(50 * i)));
    return screens;
}

Cells BenchCells(const std::string& script, const std::string& options) {
    auto screens = BenchCellsEvery(script, 0, 1, options);
    return screens.empty() ? Cells{} : screens.front();
}

namespace {

// The expected picture: the 80x25 cells' pixels, row by row.
struct Expected {
    int width = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Where the font's face fills its cell exactly (every whole multiple of
// 8x16, the window's own sizes in the tests), the cells are drawn here from
// the font and the look of each attribute, apart from the window's text
// renderer, so that its drawing is checked against a picture of its own.
Expected DrawnFromTheFont(const Cells& cells, Picture picture, hosts::TextFace face) {
    const int cell_width = picture.cell_width, cell_height = 2 * picture.cell_width;
    const auto kind = picture.monochrome ? console::DisplayKind::Monochrome : console::DisplayKind::Color;
    Expected expected{80 * cell_width, std::vector<uint32_t>(static_cast<size_t>(80 * cell_width * 25 * cell_height))};
    // An MDA underlines on its 13th of 14 lines, a sixteenth of the cell thick.
    const int underline_first = cell_height * 12 / 14;
    const int underline_end = underline_first + std::max(1, cell_height / 16);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const console::CellLook look = console::LookOfAttribute(cells.Attr(column, row), kind);
            const uint8_t ch = look.visible ? cells.Char(column, row) : ' ';
            for (int y = 0; y < cell_height; ++y) {
                for (int x = 0; x < cell_width; ++x) {
                    const bool lit = face.font->Lit(ch, x / face.scale, y / face.scale) ||
                                     (look.underline && y >= underline_first && y < underline_end);
                    expected.pixels[static_cast<size_t>((row * cell_height + y) * expected.width +
                                                        column * cell_width + x)] =
                        lit ? look.ForegroundRgb() : look.BackgroundRgb();
                }
            }
        }
    }
    return expected;
}

// Elsewhere (the live page's sizes in between) the window's text renderer
// is the reference: the page must draw what the window would.
Expected DrawnByTheRenderer(const Cells& cells, Picture picture) {
    hosts::TextRenderer renderer;
    renderer.Resize({picture.cell_width, 2 * picture.cell_width});
    hosts::PixelBuffer pixels;
    pixels.Resize(renderer.Width(), renderer.Height());
    console::TextScreen screen;
    screen.cells = cells.bytes.data();
    screen.cursor_visible = false;
    screen.display = picture.monochrome ? console::DisplayKind::Monochrome : console::DisplayKind::Color;
    renderer.Take(screen, true, false);
    renderer.DrawChanged(pixels.Target());
    return {renderer.Width(), std::vector<uint32_t>(pixels.Pixels(), pixels.Pixels() + renderer.Width() * renderer.Height())};
}

}  // namespace

std::vector<std::string> DifferingCells(const Screenshot& shot, Picture picture, const Cells& cells) {
    const int cell_width = picture.cell_width, cell_height = 2 * picture.cell_width;
    const hosts::TextFace face = hosts::FaceFor({cell_width, cell_height});
    const bool exact = face.scale > 0 && face.font->width * face.scale == cell_width &&
                       face.font->height * face.scale == cell_height;
    const Expected expected = exact ? DrawnFromTheFont(cells, picture, face) : DrawnByTheRenderer(cells, picture);
    std::vector<std::string> differing;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            int wrong = 0;
            for (int y = row * cell_height; y < (row + 1) * cell_height; ++y) {
                for (int x = column * cell_width; x < (column + 1) * cell_width; ++x) {
                    const int at_x = picture.left + x, at_y = picture.top + y;
                    const bool inside = at_x >= 0 && at_y >= 0 && at_x < shot.width && at_y < shot.height;
                    if (!inside || !shot.Shows(at_x, at_y, expected.At(x, y))) ++wrong;
                }
            }
            if (wrong > 0) {
                char text[96];
                std::snprintf(text, sizeof text, "cell %d,%d (char %d attr %02X): %d pixels differ", column + 1,
                              row + 1, cells.Char(column, row), cells.Attr(column, row), wrong);
                differing.push_back(text);
            }
        }
    }
    return differing;
}

std::string Join(const std::vector<std::string>& lines, size_t most) {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < most; ++i) out += lines[i] + "\n";
    if (lines.size() > most) out += "... and " + std::to_string(lines.size() - most) + " more\n";
    return out;
}

std::string WaitForCells(XSession& x, const std::function<Picture()>& where, const Cells& cells,
                         std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> differing;
    do {
        differing = DifferingCells(x.Capture(), where(), cells);
        if (differing.empty()) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return Join(differing);
}

ClockSpan ShownClockSpanMs(const Screenshot& shot, Picture picture, const std::string& to_enter, double around_ms) {
    constexpr int kStep = 10;
    const int first_ms = std::max(0, static_cast<int>(around_ms) - 1500);
    auto screens = BenchCellsEvery(to_enter + "wait " + std::to_string(first_ms) + "\n", kStep, 300);
    std::vector<int> matches;
    for (size_t i = 0; i < screens.size(); ++i) {
        if (DifferingCells(shot, picture, screens[i]).empty()) matches.push_back(first_ms + static_cast<int>(i) * kStep);
    }
    if (matches.empty()) return {};
    return {static_cast<double>(matches.front()), static_cast<double>(matches.back())};
}

double ShownClockMs(const Screenshot& shot, Picture picture, const std::string& to_enter, double around_ms) {
    const ClockSpan span = ShownClockSpanMs(shot, picture, to_enter, around_ms);
    if (span.first_ms < 0) return -1;
    return (span.first_ms + span.last_ms) / 2.0;
}

}  // namespace support
