#include "console/key_codes.h"

#include <gtest/gtest.h>

namespace {

using console::Keystroke;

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

TEST(CharacterKey, GivesOtherCodePageCharactersScanCodeZero) {
    EXPECT_EQ(*console::CharacterKey(130), (Keystroke{130, 0}));
    EXPECT_FALSE(console::CharacterKey(0));
    EXPECT_FALSE(console::CharacterKey(27));
}

}  // namespace
