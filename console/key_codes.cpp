#include "key_codes.h"

#include <array>
#include <string>

namespace console {

namespace {

// Scan codes of the printable ASCII characters on a US PC/AT keyboard,
// indexed by code - 32. Shifted characters share their key's scan code.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // space ! " # $ % & ' ( ) * + , - . /
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0..9
    39, 39, 51, 13, 52, 53, 3,                                       // : ; < = > ? @
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // N..Z
    26, 43, 27, 7,  12, 41,                                          // [ \ ] ^ _ `
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // n..z
    26, 43, 27, 41,                                                  // { | } ~
};

uint8_t LetterScan(char letter) {
    char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    return kPrintableScan[static_cast<size_t>(lower - 32)];
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct EditCodes {
    Keystroke plain, shift, ctrl, alt;
};

// Enhanced-keyboard BIOS codes of the named keys, by modifier.
EditCodes EditCodesOf(NamedKey key) {
    switch (key) {
    case NamedKey::Enter: return {{13, 28}, {13, 28}, {10, 28}, {0, 28}};
    case NamedKey::Esc: return {{27, 1}, {27, 1}, {27, 1}, {0, 1}};
    case NamedKey::Backspace: return {{8, 14}, {8, 14}, {127, 14}, {0, 14}};
    case NamedKey::Tab: return {{9, 15}, {0, 15}, {0, 148}, {0, 165}};
    case NamedKey::Space: return {{32, 57}, {32, 57}, {32, 57}, {32, 57}};
    case NamedKey::Up: return {{0, 72}, {0, 72}, {0, 141}, {0, 152}};
    case NamedKey::Down: return {{0, 80}, {0, 80}, {0, 145}, {0, 160}};
    case NamedKey::Left: return {{0, 75}, {0, 75}, {0, 115}, {0, 155}};
    case NamedKey::Right: return {{0, 77}, {0, 77}, {0, 116}, {0, 157}};
    case NamedKey::Home: return {{0, 71}, {0, 71}, {0, 119}, {0, 151}};
    case NamedKey::End: return {{0, 79}, {0, 79}, {0, 117}, {0, 159}};
    case NamedKey::PgUp: return {{0, 73}, {0, 73}, {0, 132}, {0, 153}};
    case NamedKey::PgDn: return {{0, 81}, {0, 81}, {0, 118}, {0, 161}};
    case NamedKey::Ins: return {{0, 82}, {0, 82}, {0, 146}, {0, 162}};
    case NamedKey::Del: return {{0, 83}, {0, 83}, {0, 147}, {0, 163}};
    }
    return {};
}

}  // namespace

std::optional<Keystroke> CharacterKey(uint8_t cp437) {
    if (cp437 >= 32 && cp437 <= 126) return Keystroke{cp437, kPrintableScan[cp437 - 32]};
    if (cp437 >= 128) return Keystroke{cp437, 0};
    return std::nullopt;
}

std::optional<Keystroke> LetterKey(char letter, KeyModifier modifier) {
    if (!IsLetter(letter)) return std::nullopt;
    uint8_t scan = LetterScan(letter);
    uint8_t upper = static_cast<uint8_t>(letter >= 'a' ? letter - 'a' + 'A' : letter);
    switch (modifier) {
    case KeyModifier::Ctrl: return Keystroke{static_cast<uint8_t>(upper - 64), scan};
    case KeyModifier::Alt: return Keystroke{0, scan};
    case KeyModifier::Shift:
    case KeyModifier::None: return Keystroke{static_cast<uint8_t>(letter), scan};
    }
    return std::nullopt;
}

std::optional<Keystroke> DigitKey(char digit, KeyModifier modifier) {
    if (digit < '0' || digit > '9') return std::nullopt;
    if (modifier == KeyModifier::Alt) {
        // Alt-1 .. Alt-9 are 120..128 and Alt-0 is 129.
        uint8_t scan = digit == '0' ? 129 : static_cast<uint8_t>(120 + digit - '1');
        return Keystroke{0, scan};
    }
    return CharacterKey(static_cast<uint8_t>(digit));
}

std::optional<Keystroke> FunctionKey(int number, KeyModifier modifier) {
    if (number < 1 || number > 12) return std::nullopt;
    // F1..F10 and F11/F12 lie in separate ranges of the BIOS codes.
    static constexpr std::array<int, 4> kFirst = {59, 84, 94, 104};
    static constexpr std::array<int, 4> kEleventh = {133, 135, 137, 139};
    int row = static_cast<int>(modifier);
    int scan = number <= 10 ? kFirst[static_cast<size_t>(row)] + number - 1
                            : kEleventh[static_cast<size_t>(row)] + number - 11;
    return Keystroke{0, static_cast<uint8_t>(scan)};
}

Keystroke EditingKey(NamedKey key, KeyModifier modifier) {
    EditCodes codes = EditCodesOf(key);
    switch (modifier) {
    case KeyModifier::Shift: return codes.shift;
    case KeyModifier::Ctrl: return codes.ctrl;
    case KeyModifier::Alt: return codes.alt;
    case KeyModifier::None: break;
    }
    return codes.plain;
}

}  // namespace console
