// SDL's key presses and modifier state as the PC/AT BIOS codes.

#include "hosts/window/sdl_keys.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"

namespace {

using console::Keystroke;

struct KeyCase {
    const char* what;
    SDL_Keycode sym;
    uint16_t mod;
    std::optional<Keystroke> key;  // nothing: the character comes as text, or no key at all
};

TEST(MeaningOfKeyDown, GivesThePcAtCodes) {
    const KeyCase cases[] = {
        {"F1", SDLK_F1, KMOD_NONE, Keystroke{0, 59}},
        {"Shift-F1", SDLK_F1, KMOD_LSHIFT, Keystroke{0, 84}},
        {"Ctrl-F10", SDLK_F10, KMOD_RCTRL, Keystroke{0, 103}},
        {"Alt-F2", SDLK_F2, KMOD_LALT, Keystroke{0, 105}},
        {"F10", SDLK_F10, KMOD_NONE, Keystroke{0, 68}},
        {"Enter", SDLK_RETURN, KMOD_NONE, Keystroke{13, 28}},
        {"pad Enter", SDLK_KP_ENTER, KMOD_NUM, Keystroke{13, 28}},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, Keystroke{27, 1}},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Keystroke{8, 14}},
        {"Tab", SDLK_TAB, KMOD_NONE, Keystroke{9, 15}},
        {"Shift-Tab", SDLK_TAB, KMOD_RSHIFT, Keystroke{0, 15}},
        {"Up", SDLK_UP, KMOD_NONE, Keystroke{0, 72}},
        {"Ctrl-Left", SDLK_LEFT, KMOD_LCTRL, Keystroke{0, 115}},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Keystroke{0, 81}},
        {"Del", SDLK_DELETE, KMOD_NONE, Keystroke{0, 83}},
        {"pad 8 without Num Lock is Up", SDLK_KP_8, KMOD_NONE, Keystroke{0, 72}},
        {"pad 8 with Num Lock is text", SDLK_KP_8, KMOD_NUM, std::nullopt},
        {"Ctrl-Q", SDLK_q, KMOD_LCTRL, Keystroke{17, 16}},
        {"Ctrl-Shift-C", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, Keystroke{3, 46}},
        {"Alt-X", SDLK_x, KMOD_LALT, Keystroke{0, 45}},
        {"Alt-1", SDLK_1, KMOD_LALT, Keystroke{0, 120}},
        {"Ctrl-[", SDLK_LEFTBRACKET, KMOD_LCTRL, Keystroke{27, 26}},
        {"Ctrl-Space", SDLK_SPACE, KMOD_LCTRL, Keystroke{32, 57}},
        {"a is text", SDLK_a, KMOD_NONE, std::nullopt},
        {"Shift-a is text", SDLK_a, KMOD_LSHIFT, std::nullopt},
        {"Caps Lock a is text", SDLK_a, KMOD_CAPS, std::nullopt},
        {"Space is text", SDLK_SPACE, KMOD_NONE, std::nullopt},
        {"Shift alone is no key", SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto meaning = hosts::MeaningOfKeyDown(c.sym, SDL_SCANCODE_UNKNOWN, c.mod);
        EXPECT_EQ(meaning.key, c.key);
        EXPECT_FALSE(meaning.ctrl_break);
        EXPECT_FALSE(meaning.toggle_fullscreen);
    }
}

TEST(MeaningOfKeyDown, HostKeysAndCtrlBreakAreNoKeystrokes) {
    auto f11 = hosts::MeaningOfKeyDown(SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE);
    EXPECT_TRUE(f11.toggle_fullscreen);
    EXPECT_FALSE(f11.key);
    auto alt_enter = hosts::MeaningOfKeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_TRUE(alt_enter.toggle_fullscreen);
    EXPECT_FALSE(alt_enter.key);
    for (uint16_t mod : {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT}) {
        auto f12 = hosts::MeaningOfKeyDown(SDLK_F12, SDL_SCANCODE_F12, mod);
        EXPECT_TRUE(f12.open_hall) << mod;
        EXPECT_FALSE(f12.key) << mod;
    }
    auto ctrl_pause = hosts::MeaningOfKeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL);
    EXPECT_TRUE(ctrl_pause.ctrl_break);
    auto pause = hosts::MeaningOfKeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE);
    EXPECT_FALSE(pause.ctrl_break);
    EXPECT_FALSE(pause.key);
    auto insert = hosts::MeaningOfKeyDown(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE);
    EXPECT_TRUE(insert.toggle_insert);
    EXPECT_EQ(insert.key, (Keystroke{0, 82}));
}

TEST(MeaningOfKeyDown, RightAltLetterWaitsToSeeWhetherItIsAltGr) {
    auto meaning = hosts::MeaningOfKeyDown(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
    EXPECT_FALSE(meaning.key);
    EXPECT_EQ(meaning.unless_text, (Keystroke{0, 16}));
    EXPECT_EQ(meaning.unless_text_char, 'q');
}

TEST(KeystrokesOfText, TypesEachCharacterThatCodePage437Has) {
    struct Case {
        const char* text;
        std::vector<Keystroke> keys;
    };
    const Case cases[] = {
        {"a", {{'a', 30}}},
        {"A", {{'A', 30}}},
        {"+", {{'+', 13}}},
        {" ", {{' ', 57}}},
        {"\xC3\xA9", {{130, 0}}},                  // é, as typed with Alt on the keypad
        {"\xC3\xA9z", {{130, 0}, {'z', 44}}},
        {"\xE2\x82\xAC", {}},                      // € is not in code page 437
        {"\xF0\x9F\x98\x80", {}},                  // nor is an emoji
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hosts::KeystrokesOfText(c.text), c.keys);
    }
}

TEST(ShiftFlagsOf, KeepsLeftAndRightShiftApart) {
    namespace bit = console::shift_bit;
    struct Case {
        uint16_t mod;
        bool insert;
        uint8_t flags;
    };
    const Case cases[] = {
        {KMOD_NONE, false, 0},
        {KMOD_LSHIFT, false, bit::kLeftShift},
        {KMOD_RSHIFT, false, bit::kRightShift},
        {KMOD_LSHIFT | KMOD_RSHIFT, false, bit::kLeftShift | bit::kRightShift},
        {KMOD_RCTRL | KMOD_LSHIFT, false, bit::kCtrl | bit::kLeftShift},
        {KMOD_LALT, false, bit::kAlt},
        {KMOD_RALT, false, bit::kAlt},
        {KMOD_CAPS | KMOD_NUM | KMOD_SCROLL, false, bit::kCapsLock | bit::kNumLock | bit::kScrollLock},
        {KMOD_NONE, true, bit::kInsert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mod);
        EXPECT_EQ(hosts::ShiftFlagsOf(c.mod, c.insert), c.flags);
    }
}

}  // namespace
