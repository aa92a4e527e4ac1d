// UTF-8 as the hosts read it: each character once, checked.

#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecodeUtf8, TakesWholeCharactersAndSkipsWhatIsNoCharacterAByteAtATime) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t length;
        bool valid;
        char32_t character;
    };
    const Case cases[] = {
        {"ASCII", "a", 1, true, U'a'},
        {"two bytes", "\xC3\xA9x", 2, true, U'\u00E9'},
        {"three bytes", "\xE2\x96\x88", 3, true, U'\u2588'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, true, U'\U0001F600'},
        {"the last character", "\xF4\x8F\xBF\xBF", 4, true, U'\U0010FFFF'},
        {"empty", "", 0, false, 0},
        {"cut short", "\xE2\x96", 0, false, 0},
        {"a lone continuation byte", "\x80", 1, false, 0},
        {"a byte that starts nothing", "\xFF", 1, false, 0},
        {"overlong two bytes", "\xC0\x80", 1, false, 0},
        {"overlong three bytes", "\xE0\x80\x80", 1, false, 0},
        {"overlong four bytes", "\xF0\x80\x80\x80", 1, false, 0},
        {"a surrogate", "\xED\xA0\x80", 1, false, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1, false, 0},
        {"a third byte that continues nothing", "\xE2\x96" "A", 1, false, 0},
    };
    for (const Case& c : cases) {
        const console::Utf8Char decoded = console::DecodeUtf8(c.bytes);
        EXPECT_EQ(decoded.length, c.length) << c.name;
        EXPECT_EQ(decoded.valid, c.valid) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(decoded.character), static_cast<uint32_t>(c.character)) << c.name;
    }
}

}  // namespace
