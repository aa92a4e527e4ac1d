#include "support/x11/screen_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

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

std::vector<std::string> DifferingCells(const Screenshot& shot, Picture picture, const Cells& cells) {
    hosts::TextRenderer renderer;
    renderer.Resize({picture.cell_width, 2 * picture.cell_width});
    console::TextScreen screen;
    screen.cells = cells.bytes.data();
    screen.cursor_visible = false;
    screen.display = picture.monochrome ? console::DisplayKind::Monochrome : console::DisplayKind::Color;
    renderer.Draw(screen, true, false);
    const hosts::CellSize size = renderer.Cells();
    std::vector<std::string> differing;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            int wrong = 0;
            for (int y = row * size.height; y < (row + 1) * size.height; ++y) {
                for (int x = column * size.width; x < (column + 1) * size.width; ++x) {
                    const int at_x = picture.left + x, at_y = picture.top + y;
                    const bool inside = at_x >= 0 && at_y >= 0 && at_x < shot.width && at_y < shot.height;
                    if (!inside || shot.At(at_x, at_y) != renderer.PixelAt(x, y)) ++wrong;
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

double ShownClockMs(const Screenshot& shot, Picture picture, const std::string& to_enter, double around_ms) {
    constexpr int kStep = 10;
    const int first_ms = std::max(0, static_cast<int>(around_ms) - 1500);
    auto screens = BenchCellsEvery(to_enter + "wait " + std::to_string(first_ms) + "\n", kStep, 300);
    std::vector<int> matches;
    for (size_t i = 0; i < screens.size(); ++i) {
        if (DifferingCells(shot, picture, screens[i]).empty()) matches.push_back(first_ms + static_cast<int>(i) * kStep);
    }
    if (matches.empty()) return -1;
    return (matches.front() + matches.back()) / 2.0;
}

}  // namespace support
