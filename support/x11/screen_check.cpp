#include "support/x11/screen_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "console/cell_look.h"
#include "console/cp437.h"
#include "hosts/window/text_renderer.h"

namespace support {

namespace {

// One screen from 25 lines of `screen` and 25 of `attrs`.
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

}  // namespace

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
    std::vector<std::string> differing;
    const int cell_width = 8 * picture.scale, cell_height = 16 * picture.scale;
    const hosts::TextFace face = hosts::FaceFor({cell_width, cell_height});
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t ch = cells.Char(column, row);
            uint8_t attr = cells.Attr(column, row);
            const console::CellLook look = console::LookOfAttribute(
                attr, picture.monochrome ? console::DisplayKind::Monochrome : console::DisplayKind::Color);
            const uint32_t fg = look.ForegroundRgb(), bg = look.BackgroundRgb();
            // An MDA underlines on its 13th of 14 lines.
            const int underline_row = look.underline ? cell_height * 12 / 14 : -1;
            if (!look.visible) ch = ' ';
            int wrong = 0;
            for (int y = 0; y < cell_height; ++y) {
                for (int x = 0; x < cell_width; ++x) {
                    // Cells of whole multiples of 8x16 hold their face
                    // exactly, lines and blocks included.
                    bool lit = face.font->Lit(ch, x / face.scale, y / face.scale);
                    if (y / picture.scale == underline_row / picture.scale && underline_row >= 0) lit = true;
                    int at_x = picture.left + column * cell_width + x, at_y = picture.top + row * cell_height + y;
                    bool inside = at_x >= 0 && at_y >= 0 && at_x < shot.width && at_y < shot.height;
                    if (!inside || shot.At(at_x, at_y) != (lit ? fg : bg)) ++wrong;
                }
            }
            if (wrong > 0) {
                char text[96];
                std::snprintf(text, sizeof text, "cell %d,%d (char %d attr %02X): %d pixels differ", column + 1,
                              row + 1, ch, attr, wrong);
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
