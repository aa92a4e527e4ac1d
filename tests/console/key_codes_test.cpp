#include "console/key_codes.h"

#include <gtest/gtest.h>

namespace {

using console::KeyByName;
using console::Keystroke;

TEST(KeyByName, GivesThePcAtCodesOfTheBenchNames) {
    struct Case {
        const char* name;
        Keystroke key;
    };
    const Case cases[] = {
        {"a", {97, 30}},        {"A", {65, 30}},        {"+", {43, 13}},         {";", {59, 39}},
        {"-", {45, 12}},        {"0", {48, 11}},        {"~", {126, 41}},        {"Space", {32, 57}},
        {"Enter", {13, 28}},    {"Esc", {27, 1}},       {"Backspace", {8, 14}},  {"Tab", {9, 15}},
        {"F1", {0, 59}},        {"F10", {0, 68}},       {"F11", {0, 133}},       {"F12", {0, 134}},
        {"Shift-F1", {0, 84}},  {"Ctrl-F1", {0, 94}},   {"Alt-F1", {0, 104}},    {"Alt-F12", {0, 140}},
        {"Up", {0, 72}},        {"Down", {0, 80}},      {"Left", {0, 75}},       {"Right", {0, 77}},
        {"Home", {0, 71}},      {"End", {0, 79}},       {"PgUp", {0, 73}},       {"PgDn", {0, 81}},
        {"Ins", {0, 82}},       {"Del", {0, 83}},       {"Ctrl-A", {1, 30}},     {"Ctrl-H", {8, 35}},
        {"Ctrl-M", {13, 50}},   {"Ctrl-Q", {17, 16}},   {"Ctrl-Z", {26, 44}},    {"Alt-A", {0, 30}},
        {"Alt-Z", {0, 44}},     {"raw:0:59", {0, 59}},  {"raw:255:255", {255, 255}},
    };
    for (const Case& c : cases) {
        auto key = KeyByName(c.name);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->ch, c.key.ch) << c.name;
        EXPECT_EQ(key->scan, c.key.scan) << c.name;
    }
}

TEST(KeyByName, RefusesWhatItDoesNotKnow) {
    for (const char* name : {"", "F0", "F13", "Ctrl-", "Ctrl-1", "Shift-A", "raw:256:1", "raw:1", "raw:a:b",
                             "enter", "Ctrl-Break", "\xC3\xA9", "F99999999999"}) {
        EXPECT_FALSE(KeyByName(name)) << name;
    }
}

TEST(CharacterKey, GivesOtherCodePageCharactersScanCodeZero) {
    EXPECT_EQ(*console::CharacterKey(130), (Keystroke{130, 0}));
    EXPECT_FALSE(console::CharacterKey(0));
    EXPECT_FALSE(console::CharacterKey(27));
}

}  // namespace
