#include "bench_script.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ios>

#include "console/keyboard.h"

namespace hosts {

namespace {

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::optional<int64_t> WholeNumber(std::string_view text, int64_t low, int64_t high) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint8_t> ShiftBit(std::string_view name) {
    using namespace console::shift_bit;
    static constexpr std::pair<std::string_view, uint8_t> kBits[] = {
        {"rshift", kRightShift}, {"lshift", kLeftShift}, {"ctrl", kCtrl},       {"alt", kAlt},
        {"scrolllock", kScrollLock}, {"numlock", kNumLock}, {"capslock", kCapsLock}, {"insert", kInsert},
    };
    for (const auto& [bit_name, bit] : kBits) {
        if (bit_name == name) return bit;
    }
    return std::nullopt;
}

BenchParse Fail(std::string message) { return {std::nullopt, std::move(message)}; }

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<console::Keystroke> KeyByName(std::string_view name) {
    using console::KeyModifier;
    using console::NamedKey;
    if (name.size() == 1) {
        return console::CharacterKey(static_cast<uint8_t>(name[0]));
    }
    static constexpr std::array<std::pair<std::string_view, NamedKey>, 15> kNamed = {{
        {"Space", NamedKey::Space}, {"Enter", NamedKey::Enter}, {"Esc", NamedKey::Esc},
        {"Backspace", NamedKey::Backspace}, {"Tab", NamedKey::Tab}, {"Up", NamedKey::Up},
        {"Down", NamedKey::Down}, {"Left", NamedKey::Left}, {"Right", NamedKey::Right},
        {"Home", NamedKey::Home}, {"End", NamedKey::End}, {"PgUp", NamedKey::PgUp},
        {"PgDn", NamedKey::PgDn}, {"Ins", NamedKey::Ins}, {"Del", NamedKey::Del},
    }};
    for (const auto& [key_name, key] : kNamed) {
        if (name == key_name) return console::EditingKey(key, KeyModifier::None);
    }
    if (StartsWith(name, "raw:")) {
        std::string_view rest = name.substr(4);
        size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        auto ch = WholeNumber(rest.substr(0, colon), 0, 255);
        auto scan = WholeNumber(rest.substr(colon + 1), 0, 255);
        if (!ch || !scan) return std::nullopt;
        return console::Keystroke{static_cast<uint8_t>(*ch), static_cast<uint8_t>(*scan)};
    }
    KeyModifier modifier = KeyModifier::None;
    std::string_view rest = name;
    if (StartsWith(rest, "Shift-")) {
        modifier = KeyModifier::Shift;
        rest.remove_prefix(6);
    } else if (StartsWith(rest, "Ctrl-")) {
        modifier = KeyModifier::Ctrl;
        rest.remove_prefix(5);
    } else if (StartsWith(rest, "Alt-")) {
        modifier = KeyModifier::Alt;
        rest.remove_prefix(4);
    }
    if (rest.size() >= 2 && rest[0] == 'F') {
        if (auto number = WholeNumber(rest.substr(1), 1, 12)) return console::FunctionKey(static_cast<int>(*number), modifier);
        return std::nullopt;
    }
    if (rest.size() == 1 && (modifier == KeyModifier::Ctrl || modifier == KeyModifier::Alt)) {
        char c = rest[0];
        if (c >= 'A' && c <= 'Z') return console::LetterKey(c, modifier);
        if (modifier == KeyModifier::Alt && c >= '0' && c <= '9') return console::DigitKey(c, modifier);
    }
    return std::nullopt;
}

BenchParse ParseBenchLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return {BenchSkip{}, {}};
    for (char c : line) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 0) return Fail("a NUL byte");
        if ((byte < 32 && c != '\t') || byte > 126) return Fail("a byte that is not printable ASCII");
    }
    std::string_view rest = line.substr(first);
    size_t name_end = rest.find_first_of(" \t");
    std::string_view name = rest.substr(0, name_end);
    std::string_view arguments = name_end == std::string_view::npos ? std::string_view{} : rest.substr(name_end + 1);
    std::vector<std::string_view> words = Words(arguments);

    auto no_arguments = [&](BenchQuery query) -> BenchParse {
        if (!words.empty()) return Fail(std::string(name) + " takes no arguments");
        return {query, {}};
    };

    if (name == "key") {
        if (words.empty()) return Fail("key needs at least one key name");
        BenchKeys keys;
        for (std::string_view word : words) {
            if (word == "Ctrl-Break") {
                keys.keys.push_back(std::nullopt);
                continue;
            }
            auto key = KeyByName(word);
            if (!key) return Fail("unknown key " + Quoted(word));
            keys.keys.push_back(*key);
        }
        return {keys, {}};
    }
    if (name == "type") {
        BenchKeys keys;
        for (char c : arguments) {
            auto key = console::CharacterKey(static_cast<uint8_t>(c));
            if (!key) return Fail("type takes printable ASCII only");
            keys.keys.push_back(*key);
        }
        return {keys, {}};
    }
    if (name == "hold" || name == "release") {
        if (words.empty()) return Fail(std::string(name) + " needs at least one of lshift rshift ctrl alt scrolllock numlock capslock insert");
        BenchShift shift;
        shift.hold = name == "hold";
        for (std::string_view word : words) {
            auto bit = ShiftBit(word);
            if (!bit) return Fail("unknown shift key " + Quoted(word) + " (lshift rshift ctrl alt scrolllock numlock capslock insert)");
            shift.bits = static_cast<uint8_t>(shift.bits | *bit);
        }
        return {shift, {}};
    }
    if (name == "wait") {
        if (words.size() != 1) return Fail("wait takes one number of milliseconds");
        auto ms = WholeNumber(words[0], 0, kLongestWaitMs);
        if (!ms) return Fail("wait takes a whole number of milliseconds from 0 to " + std::to_string(kLongestWaitMs));
        return {BenchWait{*ms}, {}};
    }
    if (name == "cell") {
        if (words.size() != 2) return Fail("cell takes a column and a row");
        auto column = WholeNumber(words[0], 1, 80);
        auto row = WholeNumber(words[1], 1, 25);
        if (!column || !row) return Fail("cell takes a column 1..80 and a row 1..25");
        return {BenchCell{static_cast<int>(*column), static_cast<int>(*row)}, {}};
    }
    if (name == "screen") return no_arguments(BenchQuery::Screen);
    if (name == "attrs") return no_arguments(BenchQuery::Attrs);
    if (name == "cursor") return no_arguments(BenchQuery::Cursor);
    if (name == "sound") return no_arguments(BenchQuery::Sound);
    if (name == "time") return no_arguments(BenchQuery::Time);
    return Fail("unknown command " + Quoted(name));
}

bool BenchScriptReader::NextLine(std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    if (!read_error_.empty()) return false;
    std::streambuf* buffer = in_.rdbuf();
    // A file buffer throws on a failed read(2); the reason is still in errno.
    try {
        errno = 0;
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) return false;
        ++line_number_;
        while (c != std::char_traits<char>::eof() && c != '\n') {
            if (line.size() < kLongestLine) {
                line += static_cast<char>(c);
            } else {
                too_long = true;
            }
            c = buffer->sbumpc();
        }
    } catch (const std::ios_base::failure& failure) {
        read_error_ = errno != 0 ? std::strerror(errno) : failure.what();
        return false;
    }
    return true;
}

}  // namespace hosts
