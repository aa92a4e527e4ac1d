#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/key_codes.h"

namespace hosts {

// One command of a bench script.
struct BenchKeys {
    // The keystrokes in order; a Ctrl-Break stands as nullopt.
    std::vector<std::optional<console::Keystroke>> keys;
};
struct BenchShift {
    bool hold = true;  // hold sets the bits, release clears them
    uint8_t bits = 0;
};
struct BenchWait {
    int64_t ms = 0;
};
enum class BenchQuery { Screen, Attrs, Cursor, Sound, Time };
struct BenchCell {
    int column = 1;
    int row = 1;
};
struct BenchSkip {};

using BenchCommand = std::variant<BenchSkip, BenchKeys, BenchShift, BenchWait, BenchQuery, BenchCell>;

struct BenchParse {
    std::optional<BenchCommand> command;
    std::string error;  // what is wrong, when command is empty
};

// The longest wait one command may ask for: a day of virtual time.
inline constexpr int64_t kLongestWaitMs = 86'400'000;
// The longest script line the bench reads.
inline constexpr size_t kLongestLine = 4096;

// The bench's key names: a printable ASCII character, Space, Enter, Esc,
// Backspace, Tab, F1..F12, the cursor keys, Ctrl-A..Ctrl-Z, Alt-A..Alt-Z,
// Shift-/Ctrl-/Alt-F1..F12 and raw:CH:SCAN. Ctrl-Break is not a keystroke
// and is handled by the caller.
std::optional<console::Keystroke> KeyByName(std::string_view name);

// Parses one line (without its line break).
BenchParse ParseBenchLine(std::string_view line);

// Reads a script a line at a time; a line longer than kLongestLine is an
// error of its own rather than a huge allocation.
class BenchScriptReader {
public:
    explicit BenchScriptReader(std::istream& in) : in_(in) {}
    // False at the end of the script, or when it cannot be read (a directory,
    // a closed descriptor): then ReadError() says why. Sets too_long for an
    // overlong line (its rest is skipped).
    bool NextLine(std::string& line, bool& too_long);
    // Counted in 64 bits: a script streamed for days never wraps it.
    int64_t LineNumber() const { return line_number_; }
    const std::string& ReadError() const { return read_error_; }

private:
    std::istream& in_;
    int64_t line_number_ = 0;
    std::string read_error_;
};

}  // namespace hosts
