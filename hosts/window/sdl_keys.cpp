#include "hosts/window/sdl_keys.h"

#include "console/cp437.h"
#include "console/keyboard.h"

namespace hosts {

namespace {

using console::EditingKey;
using console::KeyModifier;
using console::Keystroke;
using console::NamedKey;

// One modifier for the BIOS code, as the BIOS chooses: Alt over Ctrl over Shift.
KeyModifier ModifierOf(uint16_t mod) {
    if (mod & KMOD_ALT) return KeyModifier::Alt;
    if (mod & KMOD_CTRL) return KeyModifier::Ctrl;
    if (mod & KMOD_SHIFT) return KeyModifier::Shift;
    return KeyModifier::None;
}

std::optional<NamedKey> NamedKeyOf(SDL_Keycode sym, uint16_t mod) {
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return NamedKey::Enter;
    case SDLK_ESCAPE: return NamedKey::Esc;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_TAB: return NamedKey::Tab;
    case SDLK_UP: return NamedKey::Up;
    case SDLK_DOWN: return NamedKey::Down;
    case SDLK_LEFT: return NamedKey::Left;
    case SDLK_RIGHT: return NamedKey::Right;
    case SDLK_HOME: return NamedKey::Home;
    case SDLK_END: return NamedKey::End;
    case SDLK_PAGEUP: return NamedKey::PgUp;
    case SDLK_PAGEDOWN: return NamedKey::PgDn;
    case SDLK_INSERT: return NamedKey::Ins;
    case SDLK_DELETE: return NamedKey::Del;
    default: break;
    }
    // The numeric pad without Num Lock is the cursor pad; with it, its
    // digits arrive as text.
    if (mod & KMOD_NUM) return std::nullopt;
    switch (sym) {
    case SDLK_KP_8: return NamedKey::Up;
    case SDLK_KP_2: return NamedKey::Down;
    case SDLK_KP_4: return NamedKey::Left;
    case SDLK_KP_6: return NamedKey::Right;
    case SDLK_KP_7: return NamedKey::Home;
    case SDLK_KP_1: return NamedKey::End;
    case SDLK_KP_9: return NamedKey::PgUp;
    case SDLK_KP_3: return NamedKey::PgDn;
    case SDLK_KP_0: return NamedKey::Ins;
    case SDLK_KP_PERIOD: return NamedKey::Del;
    default: return std::nullopt;
    }
}

// Ctrl with the punctuation keys that have a control code on a PC/AT.
std::optional<Keystroke> CtrlPunctuation(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_LEFTBRACKET: return Keystroke{27, 26};
    case SDLK_BACKSLASH: return Keystroke{28, 43};
    case SDLK_RIGHTBRACKET: return Keystroke{29, 27};
    case SDLK_MINUS: return Keystroke{31, 12};
    case SDLK_2: return Keystroke{0, 3};
    case SDLK_6: return Keystroke{30, 7};
    default: return std::nullopt;
    }
}

}  // namespace

KeyDownMeaning MeaningOfKeyDown(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod) {
    KeyDownMeaning meaning;
    KeyModifier modifier = ModifierOf(mod);
    bool ctrl = (mod & KMOD_CTRL) != 0;
    bool left_alt = (mod & KMOD_LALT) != 0;
    bool right_alt_only = (mod & KMOD_RALT) != 0 && !left_alt;

    if (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE) {
        if (ctrl) meaning.ctrl_break = true;
        return meaning;
    }
    if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        meaning.toggle_fullscreen = true;
        return meaning;
    }
    if (sym == SDLK_F12) {
        meaning.open_hall = true;
        return meaning;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        meaning.key = console::FunctionKey(static_cast<int>(sym - SDLK_F1) + 1, modifier);
        return meaning;
    }
    if (auto named = NamedKeyOf(sym, mod)) {
        meaning.key = EditingKey(*named, modifier);
        meaning.toggle_insert = *named == NamedKey::Ins;
        return meaning;
    }
    if (sym == SDLK_SPACE && (ctrl || (mod & KMOD_ALT))) {
        meaning.key = EditingKey(NamedKey::Space, modifier);
        return meaning;
    }
    bool letter = sym >= SDLK_a && sym <= SDLK_z;
    bool digit = sym >= SDLK_0 && sym <= SDLK_9;
    if (letter || digit) {
        char c = static_cast<char>(sym);
        std::optional<Keystroke> alt_key =
            letter ? console::LetterKey(c, KeyModifier::Alt) : console::DigitKey(c, KeyModifier::Alt);
        if (ctrl && !(mod & KMOD_ALT)) {
            meaning.key = letter ? console::LetterKey(c, KeyModifier::Ctrl) : CtrlPunctuation(sym);
        } else if (left_alt) {
            meaning.key = alt_key;
        } else if (right_alt_only) {
            meaning.unless_text = alt_key;
            meaning.unless_text_char = c;
        }
        return meaning;
    }
    if (ctrl && !(mod & KMOD_ALT)) meaning.key = CtrlPunctuation(sym);
    return meaning;
}

std::vector<Keystroke> KeystrokesOfText(std::string_view utf8) {
    std::vector<Keystroke> keys;
    while (!utf8.empty()) {
        const console::Utf8Char decoded = console::DecodeUtf8(utf8);
        if (decoded.length == 0) break;  // a character cut short: SDL never sends one
        utf8.remove_prefix(decoded.length);
        if (!decoded.valid) continue;
        const char32_t character = decoded.character;
        uint8_t code = 0;
        if (character >= 0x20 && console::UnicodeToCp437(character, code)) {
            if (auto key = console::CharacterKey(code)) keys.push_back(*key);
        }
    }
    return keys;
}

uint8_t ShiftFlagsOf(uint16_t mod, bool insert_on) {
    namespace bit = console::shift_bit;
    uint8_t flags = 0;
    if (mod & KMOD_RSHIFT) flags |= bit::kRightShift;
    if (mod & KMOD_LSHIFT) flags |= bit::kLeftShift;
    if (mod & KMOD_CTRL) flags |= bit::kCtrl;
    if (mod & KMOD_ALT) flags |= bit::kAlt;
    if (mod & KMOD_SCROLL) flags |= bit::kScrollLock;
    if (mod & KMOD_NUM) flags |= bit::kNumLock;
    if (mod & KMOD_CAPS) flags |= bit::kCapsLock;
    if (insert_on) flags |= bit::kInsert;
    return flags;
}

}  // namespace hosts
