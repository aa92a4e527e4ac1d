#pragma once

// A note the host lays over the picture it shows, for the operator to read
// before the game starts: which keys score where Shift cannot be seen, or
// that the buzzer is silent. It is drawn into the host's own copy of the
// screen, never into the PC's video memory, so the program's screen is
// never changed by it.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/host.h"

namespace hosts {

// How long a note stands once it first shows: past the title panel's
// 5.5 seconds, however soon after the start it appears.
inline constexpr std::chrono::seconds kScreenNoteTime{8};

// The note's rows: whole rows in bright white on red, each line centred,
// from the screen's row 23 down, and at most kNoteRows of them, so that
// the note stands below the clock's big digits (rows 8 to 22) and clear of
// the title panel's window (rows 7 to 18): the game stays readable under
// it. Lines beyond kNoteRows are dropped, and lines longer than the screen
// cut.
inline constexpr int kNoteRows = 3;
void LayNoteOver(std::array<uint8_t, console::TextScreen::kBytes>& cells, const std::vector<std::string>& lines);

// One note and when it goes: shown from Show() until `how_long` later.
class ScreenNote {
public:
    void Show(std::vector<std::string> lines, std::chrono::nanoseconds now,
              std::chrono::nanoseconds how_long = kScreenNoteTime) {
        lines_ = std::move(lines);
        until_ = now + how_long;
    }
    void Hide() { lines_.clear(); }
    // True while the note stands; false for ever once its time is up.
    bool Standing(std::chrono::nanoseconds now) {
        if (!lines_.empty() && now >= until_) lines_.clear();
        return !lines_.empty();
    }
    // The moment it goes, or max when none stands.
    std::chrono::nanoseconds Until() const {
        return lines_.empty() ? std::chrono::nanoseconds::max() : until_;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    std::chrono::nanoseconds until_{0};
};

}  // namespace hosts
