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

// The codes the program reads are those its keys give.
TEST(KeyCode, NamesTheCodesTheKeyboardGives) {
    namespace code = console::key_code;
    using console::KeyModifier;
    using console::NamedKey;
    struct Case {
        const char* key;
        uint8_t got, expected;
    };
    const Case cases[] = {
        {"Ctrl-C", console::LetterKey('C', KeyModifier::Ctrl)->ch, code::kCtrlC},
        {"Ctrl-H", console::LetterKey('H', KeyModifier::Ctrl)->ch, code::kBackspace},
        {"Backspace", console::EditingKey(NamedKey::Backspace, KeyModifier::None).ch, code::kBackspace},
        {"Enter", console::EditingKey(NamedKey::Enter, KeyModifier::None).ch, code::kEnter},
        {"Ctrl-M", console::LetterKey('M', KeyModifier::Ctrl)->ch, code::kEnter},
        {"Ctrl-Q", console::LetterKey('Q', KeyModifier::Ctrl)->ch, code::kCtrlQ},
        {"Ctrl-R", console::LetterKey('R', KeyModifier::Ctrl)->ch, code::kCtrlR},
        {"Ctrl-V", console::LetterKey('V', KeyModifier::Ctrl)->ch, code::kCtrlV},
        {"Esc", console::EditingKey(NamedKey::Esc, KeyModifier::None).ch, code::kEsc},
        {"F1", console::FunctionKey(1, KeyModifier::None)->scan, code::kF1Scan},
        {"F2", console::FunctionKey(2, KeyModifier::None)->scan, code::kF2Scan},
        {"F3", console::FunctionKey(3, KeyModifier::None)->scan, code::kF3Scan},
        {"F4", console::FunctionKey(4, KeyModifier::None)->scan, code::kF4Scan},
        {"F5", console::FunctionKey(5, KeyModifier::None)->scan, code::kF5Scan},
        {"Up", console::EditingKey(NamedKey::Up, KeyModifier::None).scan, code::kUpScan},
        {"Left", console::EditingKey(NamedKey::Left, KeyModifier::None).scan, code::kLeftScan},
        {"Right", console::EditingKey(NamedKey::Right, KeyModifier::None).scan, code::kRightScan},
        {"Down", console::EditingKey(NamedKey::Down, KeyModifier::None).scan, code::kDownScan},
    };
    for (const Case& c : cases) EXPECT_EQ(int{c.got}, int{c.expected}) << c.key;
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
