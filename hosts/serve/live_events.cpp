#include "hosts/serve/live_events.h"

#include <chrono>
#include <cstdio>

namespace hosts {

namespace {

constexpr int kCells = console::TextScreen::kColumns * console::TextScreen::kRows;
// Unchanged cells this few between two changed ones are sent along rather
// than starting a new run, which costs more than they do.
constexpr int kRunJoinGap = 4;

// The cursor as the BIOS has it, the share of the cell its lines cover, and
// the kind of display.
void AppendCursorAndMode(std::string& out, const console::TextScreen& screen) {
    const console::CursorShape shape = console::CursorShapeOf(screen.cursor_start, screen.cursor_end);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "\"cursor\":[%d,%d,%d,%u,%u],\"shape\":[%d,%d,%d],\"mono\":%d",
                  screen.cursor_column, screen.cursor_row, screen.cursor_visible ? 1 : 0, screen.cursor_start,
                  screen.cursor_end, shape.first_line, shape.end_line, shape.cell_lines,
                  screen.display == console::DisplayKind::Monochrome ? 1 : 0);
    out += buffer;
}

bool CellDiffers(const ScreenCopy& before, const ScreenCopy& after, int cell) {
    const size_t at = static_cast<size_t>(cell) * 2;
    return before.cells[at] != after.cells[at] || before.cells[at + 1] != after.cells[at + 1];
}

bool CursorDiffers(const console::TextScreen& before, const console::TextScreen& after) {
    return before.cursor_column != after.cursor_column || before.cursor_row != after.cursor_row ||
           before.cursor_visible != after.cursor_visible || before.cursor_start != after.cursor_start ||
           before.cursor_end != after.cursor_end || before.display != after.display;
}

}  // namespace

void AppendBase64(std::string& out, const uint8_t* bytes, size_t size) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += kDigits[(group >> 6) & 63];
        out += kDigits[group & 63];
    }
    if (i == size) return;
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (i + 1 < size) group |= uint32_t{bytes[i + 1]} << 8;
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < size ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
}

std::string EncodeScreenEvent(const ScreenCopy& screen) {
    std::string out = "event: screen\ndata: {";
    AppendCursorAndMode(out, screen.shown);
    out += ",\"cells\":\"";
    AppendBase64(out, screen.cells.data(), screen.cells.size());
    out += "\"}\n\n";
    return out;
}

std::string EncodeChangeEvent(const ScreenCopy& before, const ScreenCopy& after) {
    std::string runs;
    char buffer[16];
    int cell = 0;
    while (cell < kCells) {
        if (!CellDiffers(before, after, cell)) {
            ++cell;
            continue;
        }
        // The run goes on while the next change is at most kRunJoinGap cells on.
        int end = cell + 1;
        for (int next = end; next < kCells && next <= end + kRunJoinGap; ++next) {
            if (CellDiffers(before, after, next)) end = next + 1;
        }
        std::snprintf(buffer, sizeof buffer, "%s[%d,\"", runs.empty() ? "" : ",", cell);
        runs += buffer;
        AppendBase64(runs, after.cells.data() + cell * 2, static_cast<size_t>(end - cell) * 2);
        runs += "\"]";
        cell = end;
    }
    if (runs.empty() && !CursorDiffers(before.shown, after.shown)) return {};
    std::string out = "event: change\ndata: {";
    AppendCursorAndMode(out, after.shown);
    out += ",\"runs\":[";
    out += runs;
    out += "]}\n\n";
    return out;
}

std::string EncodeSoundEvent(const std::vector<console::ToneEvent>& tones) {
    std::string out = "event: sound\ndata: {\"tones\":[";
    char buffer[64];
    bool first = true;
    for (const auto& tone : tones) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(tone.time).count();
        std::snprintf(buffer, sizeof buffer, "%s[%lld.%03lld,%.2f]", first ? "" : ",",
                      static_cast<long long>(micros / 1000), static_cast<long long>(micros % 1000),
                      tone.on ? tone.FrequencyHz() : 0.0);
        out += buffer;
        first = false;
    }
    out += "]}\n\n";
    return out;
}

}  // namespace hosts
