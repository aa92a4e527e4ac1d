// Any bytes as the command line, NUL between the words: the parser must give
// a command line or a single line of error that a terminal shows as text,
// and leave the program every word that is not the platform's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when text is UTF-8 of printable characters only: no C0 or C1
// control, no DEL, nothing broken or overlong.
bool PrintableUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) return false;
            ++i;
            continue;
        }
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) return false;
        uint32_t code = lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code <= 0x9F) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= bytes.size() && words.size() < 64) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        words.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }

    app::ParsedCommandLine parsed = app::ParseCommandLine(words);
    if (!parsed.command_line) {
        Check(parsed.error.rfind("scoreboard: ", 0) == 0);
        Check(PrintableUtf8(parsed.error));
        return 0;
    }
    Check(parsed.error.empty());
    size_t program_words = 0;
    bool options_done = false;
    for (const std::string& word : words) {
        if (!options_done && word == "-h") continue;  // the short --help
        if (options_done || word.rfind("--", 0) != 0) {
            ++program_words;
        } else if (word == "--") {
            options_done = true;
        }
    }
    Check(parsed.command_line->program_arguments.size() == program_words);
    return 0;
}
