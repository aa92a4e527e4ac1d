#include "terminal_input.h"

#include <array>
#include <cstdio>
#include <optional>

#include "console/cp437.h"
#include "console/keyboard.h"

namespace hosts {

namespace {

using console::KeyModifier;
using console::Keystroke;
using console::NamedKey;

constexpr char kEsc = 0x1B;

// Modifier bits of xterm's and kitty's modifier parameter (the value less one).
namespace mod_bit {
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kCapsLock = 64;
constexpr int kNumLock = 128;
}  // namespace mod_bit

// kitty's key codes in the private use area, from its keyboard protocol.
namespace kitty_key {
constexpr int kPause = 57362;
constexpr int kKeypad0 = 57399;
constexpr int kKeypad9 = 57408;
constexpr int kKeypadDecimal = 57409;
constexpr int kKeypadBegin = 57427;
constexpr int kLeftShift = 57441;
constexpr int kLeftControl = 57442;
constexpr int kLeftAlt = 57443;
constexpr int kRightShift = 57447;
constexpr int kRightControl = 57448;
constexpr int kRightAlt = 57449;
}  // namespace kitty_key

// A parsed parameter list: fields split by ';', sub-values by ':'. Missing
// values are -1; numbers saturate so that no input overflows.
struct Parameters {
    static constexpr int kFields = 4;
    static constexpr int kValues = 8;
    std::array<std::array<int, kValues>, kFields> value{};
    std::array<int, kFields> count{};  // values seen in each field
    int fields = 0;

    int Get(int field, int index, int fallback) const {
        if (field >= fields || index >= count[static_cast<size_t>(field)]) return fallback;
        int v = value[static_cast<size_t>(field)][static_cast<size_t>(index)];
        return v < 0 ? fallback : v;
    }
};

Parameters ParseParameters(std::string_view text) {
    Parameters p;
    for (auto& field : p.value) field.fill(-1);
    int field = 0;
    int index = 0;
    p.fields = 1;
    p.count[0] = 1;
    for (char c : text) {
        if (c == ';') {
            ++field;
            index = 0;
            if (field < Parameters::kFields) {
                p.fields = field + 1;
                p.count[static_cast<size_t>(field)] = 1;
            }
        } else if (c == ':') {
            ++index;
            if (field < Parameters::kFields && index < Parameters::kValues) {
                p.count[static_cast<size_t>(field)] = index + 1;
            }
        } else if (c >= '0' && c <= '9') {
            if (field >= Parameters::kFields || index >= Parameters::kValues) continue;
            int& v = p.value[static_cast<size_t>(field)][static_cast<size_t>(index)];
            if (v < 0) v = 0;
            if (v < 10'000'000) v = v * 10 + (c - '0');
        }
    }
    return p;
}

// The BIOS gives precedence to Alt, then Ctrl, then Shift when a key is
// pressed with several.
KeyModifier ModifierOf(int bits) {
    if (bits & mod_bit::kAlt) return KeyModifier::Alt;
    if (bits & mod_bit::kCtrl) return KeyModifier::Ctrl;
    if (bits & mod_bit::kShift) return KeyModifier::Shift;
    return KeyModifier::None;
}

// xterm's and kitty's modifier parameter: 1 + bits, absent meaning none.
int ModifierBits(int parameter) { return parameter >= 1 ? parameter - 1 : 0; }

void AddKey(std::vector<TerminalEvent>& events, std::optional<Keystroke> key) {
    if (!key) return;
    TerminalEvent event;
    event.kind = TerminalEvent::Kind::Key;
    event.key = *key;
    events.push_back(event);
}

void AddSimple(std::vector<TerminalEvent>& events, TerminalEvent::Kind kind, uint8_t value = 0) {
    TerminalEvent event;
    event.kind = kind;
    event.value = value;
    events.push_back(event);
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Ctrl with a key of the main block, as the BIOS codes it.
std::optional<Keystroke> CtrlKey(int c) {
    if (IsLetter(c)) return console::LetterKey(static_cast<char>(c), KeyModifier::Ctrl);
    switch (c) {
    case '@': case '2': return Keystroke{0, 3};
    case '[': return Keystroke{27, 26};
    case '\\': return Keystroke{28, 43};
    case ']': return Keystroke{29, 27};
    case '^': case '6': return Keystroke{30, 7};
    case '-': case '_': return Keystroke{31, 12};
    default: return std::nullopt;
    }
}

// Alt with a printable key: 0 and the key's scan code, with the digit row and
// - = moved to their own codes as on an enhanced keyboard.
std::optional<Keystroke> AltKey(int c) {
    if (IsLetter(c)) return console::LetterKey(static_cast<char>(c), KeyModifier::Alt);
    if (IsDigit(c)) return console::DigitKey(static_cast<char>(c), KeyModifier::Alt);
    if (c == ' ') return console::EditingKey(NamedKey::Space, KeyModifier::Alt);
    if (c < 33 || c > 126) return std::nullopt;
    auto plain = console::CharacterKey(static_cast<uint8_t>(c));
    if (!plain) return std::nullopt;
    uint8_t scan = plain->scan;
    if (scan >= 2 && scan <= 11) return Keystroke{0, static_cast<uint8_t>(scan + 118)};
    if (scan == 12) return Keystroke{0, 130};
    if (scan == 13) return Keystroke{0, 131};
    return Keystroke{0, scan};
}

// A control byte as typed in raw mode.
std::optional<Keystroke> ControlByte(uint8_t b) {
    switch (b) {
    case 0: return Keystroke{0, 3};
    case 9: return console::EditingKey(NamedKey::Tab, KeyModifier::None);
    case 13: return console::EditingKey(NamedKey::Enter, KeyModifier::None);
    case 28: return Keystroke{28, 43};
    case 29: return Keystroke{29, 27};
    case 30: return Keystroke{30, 7};
    case 31: return Keystroke{31, 12};
    default: break;
    }
    // 8 is Ctrl-H and 10 is Ctrl-J: the Backspace key sends 127 in raw mode
    // and Enter sends 13.
    if (b >= 1 && b <= 26) return console::LetterKey(static_cast<char>('a' + b - 1), KeyModifier::Ctrl);
    return std::nullopt;
}

// Esc followed by a byte: that key with Alt.
std::optional<Keystroke> AltByte(uint8_t b) {
    switch (b) {
    case 8:
    case 127: return console::EditingKey(NamedKey::Backspace, KeyModifier::Alt);
    case 9: return console::EditingKey(NamedKey::Tab, KeyModifier::Alt);
    case 13: return console::EditingKey(NamedKey::Enter, KeyModifier::Alt);
    default: break;
    }
    if (b >= 1 && b <= 26) return console::LetterKey(static_cast<char>('a' + b - 1), KeyModifier::Alt);
    return AltKey(b);
}

// A character as typed: code page 437 where it has one, else nothing.
std::optional<Keystroke> TypedCharacter(char32_t c) {
    uint8_t code = 0;
    if (!console::UnicodeToCp437(c, code)) return std::nullopt;
    return console::CharacterKey(code);
}

// The keys reached by a number and '~' (VT220 and its followers).
std::optional<Keystroke> TildeKey(int number, KeyModifier modifier) {
    switch (number) {
    case 1: case 7: return console::EditingKey(NamedKey::Home, modifier);
    case 2: return console::EditingKey(NamedKey::Ins, modifier);
    case 3: return console::EditingKey(NamedKey::Del, modifier);
    case 4: case 8: return console::EditingKey(NamedKey::End, modifier);
    case 5: return console::EditingKey(NamedKey::PgUp, modifier);
    case 6: return console::EditingKey(NamedKey::PgDn, modifier);
    case 11: case 12: case 13: case 14: case 15: return console::FunctionKey(number - 10, modifier);
    case 17: case 18: case 19: case 20: case 21: return console::FunctionKey(number - 11, modifier);
    case 23: case 24: return console::FunctionKey(number - 12, modifier);
    default: break;
    }
    // F13..F20 are what VT220-style keyboards send for Shift-F3..Shift-F10.
    static constexpr std::array<int, 8> kShiftedF3ToF10 = {25, 26, 28, 29, 31, 32, 33, 34};
    for (size_t i = 0; i < kShiftedF3ToF10.size(); ++i) {
        if (kShiftedF3ToF10[i] == number) return console::FunctionKey(static_cast<int>(i) + 3, KeyModifier::Shift);
    }
    return std::nullopt;
}

// The keys reached by a final letter after CSI or SS3.
std::optional<Keystroke> LetterFinalKey(char final_byte, KeyModifier modifier) {
    switch (final_byte) {
    case 'A': return console::EditingKey(NamedKey::Up, modifier);
    case 'B': return console::EditingKey(NamedKey::Down, modifier);
    case 'C': return console::EditingKey(NamedKey::Right, modifier);
    case 'D': return console::EditingKey(NamedKey::Left, modifier);
    case 'H': return console::EditingKey(NamedKey::Home, modifier);
    case 'F': return console::EditingKey(NamedKey::End, modifier);
    case 'P': return console::FunctionKey(1, modifier);
    case 'Q': return console::FunctionKey(2, modifier);
    case 'R': return console::FunctionKey(3, modifier);
    case 'S': return console::FunctionKey(4, modifier);
    case 'Z': return console::EditingKey(NamedKey::Tab, KeyModifier::Shift);
    // rxvt: Shift with the arrows as lower-case finals after CSI, Ctrl after SS3.
    case 'a': return console::EditingKey(NamedKey::Up, modifier);
    case 'b': return console::EditingKey(NamedKey::Down, modifier);
    case 'c': return console::EditingKey(NamedKey::Right, modifier);
    case 'd': return console::EditingKey(NamedKey::Left, modifier);
    default: return std::nullopt;
    }
}

std::optional<Keystroke> LetterFinalKeyByNumber(int final_byte, KeyModifier modifier) {
    return LetterFinalKey(static_cast<char>(final_byte), modifier);
}

// Keypad keys in application mode (SS3 j..y, M): the character and the
// keypad's own scan code.
std::optional<Keystroke> KeypadCharacter(char c) {
    switch (c) {
    case '*': return Keystroke{'*', 55};
    case '-': return Keystroke{'-', 74};
    case '+': return Keystroke{'+', 78};
    case '/': return Keystroke{'/', 53};
    case '.': return Keystroke{'.', 83};
    case ',': return Keystroke{',', 83};
    case '=': return console::CharacterKey('=');
    default: break;
    }
    if (IsDigit(c)) {
        static constexpr std::array<uint8_t, 10> kScan = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
        return Keystroke{static_cast<uint8_t>(c), kScan[static_cast<size_t>(c - '0')]};
    }
    return std::nullopt;
}

// kitty's keypad keys: with text (Num Lock on) the character, otherwise the
// cursor key that the keypad key stands for.
std::optional<Keystroke> KittyKeypadKey(int code, KeyModifier modifier, std::optional<char32_t> text) {
    static constexpr std::array<char, 10> kOperators = {'.', '/', '*', '-', '+', '\r', '=', ',', 0, 0};
    char character = 0;
    if (code >= kitty_key::kKeypad0 && code <= kitty_key::kKeypad9) {
        character = static_cast<char>('0' + code - kitty_key::kKeypad0);
    } else if (code >= kitty_key::kKeypadDecimal && code <= kitty_key::kKeypadDecimal + 7) {
        character = kOperators[static_cast<size_t>(code - kitty_key::kKeypadDecimal)];
    }
    if (character == '\r') return console::EditingKey(NamedKey::Enter, modifier);
    if (character != 0 && text && modifier != KeyModifier::Alt && modifier != KeyModifier::Ctrl) {
        return KeypadCharacter(character);
    }
    // Navigation on the keypad: 57417.. left right up down pgup pgdn home end ins del.
    static constexpr std::array<NamedKey, 10> kNavigation = {
        NamedKey::Left, NamedKey::Right, NamedKey::Up,  NamedKey::Down, NamedKey::PgUp,
        NamedKey::PgDn, NamedKey::Home,  NamedKey::End, NamedKey::Ins,  NamedKey::Del,
    };
    if (code >= 57417 && code <= 57426) return console::EditingKey(kNavigation[static_cast<size_t>(code - 57417)], modifier);
    // A digit key with Num Lock off: 0 Ins, 1 End, 2 Down, 3 PgDn, 4 Left,
    // 6 Right, 7 Home, 8 Up, 9 PgUp; '.' is Del.
    static constexpr std::array<std::optional<NamedKey>, 10> kDigitNavigation = {
        NamedKey::Ins,  NamedKey::End,  NamedKey::Down, NamedKey::PgDn, NamedKey::Left,
        std::nullopt,   NamedKey::Right, NamedKey::Home, NamedKey::Up,  NamedKey::PgUp,
    };
    if (IsDigit(character)) {
        auto named = kDigitNavigation[static_cast<size_t>(character - '0')];
        if (named) return console::EditingKey(*named, modifier);
        return std::nullopt;
    }
    if (character == '.') return console::EditingKey(NamedKey::Del, modifier);
    if (character != 0) {
        if (modifier == KeyModifier::Alt) return AltKey(character);
        if (modifier == KeyModifier::Ctrl) return CtrlKey(character);
        return KeypadCharacter(character);
    }
    return std::nullopt;
}

// One key report of the kitty protocol, CSI code ; mods : event ; text u.
void KittyKey(const Parameters& p, std::vector<TerminalEvent>& events) {
    int code = p.Get(0, 0, -1);
    if (code < 0) return;
    int mods_parameter = p.Get(1, 0, 1);
    int bits = ModifierBits(mods_parameter);
    int event_type = p.Get(1, 1, 1);
    bool release = event_type == 3;
    KeyModifier modifier = ModifierOf(bits);

    {
        // Every report carries the lock state; an absent field means none.
        uint8_t locks = 0;
        if (bits & mod_bit::kCapsLock) locks |= console::shift_bit::kCapsLock;
        if (bits & mod_bit::kNumLock) locks |= console::shift_bit::kNumLock;
        AddSimple(events, TerminalEvent::Kind::LockState, locks);
    }

    static constexpr std::array<std::pair<int, ModifierKey>, 6> kModifierKeys = {{
        {kitty_key::kLeftShift, ModifierKey::LeftShift},   {kitty_key::kRightShift, ModifierKey::RightShift},
        {kitty_key::kLeftControl, ModifierKey::LeftCtrl},  {kitty_key::kRightControl, ModifierKey::RightCtrl},
        {kitty_key::kLeftAlt, ModifierKey::LeftAlt},       {kitty_key::kRightAlt, ModifierKey::RightAlt},
    }};
    for (const auto& [key_code, modifier_key] : kModifierKeys) {
        if (code == key_code) {
            TerminalEvent event;
            event.kind = release ? TerminalEvent::Kind::ModifierUp : TerminalEvent::Kind::ModifierDown;
            event.modifier = modifier_key;
            events.push_back(event);
            return;
        }
    }
    if (release) return;

    std::optional<char32_t> first_text;
    if (p.fields >= 3 && p.Get(2, 0, -1) > 0) first_text = static_cast<char32_t>(p.Get(2, 0, 0));

    switch (code) {
    case 13: AddKey(events, console::EditingKey(NamedKey::Enter, modifier)); return;
    case 27: AddKey(events, console::EditingKey(NamedKey::Esc, modifier)); return;
    case 9: AddKey(events, console::EditingKey(NamedKey::Tab, modifier)); return;
    case 8:
    case 127: AddKey(events, console::EditingKey(NamedKey::Backspace, modifier)); return;
    case kitty_key::kPause:
        if (bits & mod_bit::kCtrl) AddSimple(events, TerminalEvent::Kind::CtrlBreak);
        return;
    default: break;
    }
    if (code >= kitty_key::kKeypad0 && code <= kitty_key::kKeypadBegin) {
        AddKey(events, KittyKeypadKey(code, modifier, first_text));
        return;
    }
    if (code >= 57344) return;  // the other functional keys have no BIOS code
    if (code == ' ') {
        AddKey(events, console::EditingKey(NamedKey::Space, modifier));
        return;
    }
    if (modifier == KeyModifier::Alt) {
        if (code < 128) AddKey(events, AltKey(code));
        return;
    }
    if (modifier == KeyModifier::Ctrl) {
        if (code < 128) AddKey(events, CtrlKey(code));
        return;
    }
    if (first_text) {
        // The associated text is what the key types on the user's layout.
        for (int i = 0; i < p.count[2]; ++i) {
            int c = p.Get(2, i, -1);
            if (c > 0) AddKey(events, TypedCharacter(static_cast<char32_t>(c)));
        }
        return;
    }
    int c = code;
    if ((bits & mod_bit::kShift) && c >= 'a' && c <= 'z') c -= 32;
    AddKey(events, TypedCharacter(static_cast<char32_t>(c)));
}

// A functional key in its legacy form, which kitty also uses with an event
// type: CSI 1 ; mods : event A, CSI number ; mods : event ~.
void FunctionalKey(std::optional<Keystroke> (*lookup)(int, KeyModifier), int number, const Parameters& p,
                   int extra_bits, std::vector<TerminalEvent>& events) {
    int bits = ModifierBits(p.Get(1, 0, 1)) | extra_bits;
    if (p.Get(1, 1, 1) == 3) return;  // a release
    AddKey(events, lookup(number, ModifierOf(bits)));
}

void HandleCsi(char marker, std::string_view parameters, std::string_view intermediates, char final_byte,
               std::vector<TerminalEvent>& events) {
    if (!intermediates.empty()) return;
    Parameters p = ParseParameters(parameters);
    if (marker == '?') {
        if (final_byte == 'u') AddSimple(events, TerminalEvent::Kind::KittyFlags, static_cast<uint8_t>(p.Get(0, 0, 0) & 0xFF));
        if (final_byte == 'c') AddSimple(events, TerminalEvent::Kind::DeviceAttributes);
        return;
    }
    if (marker != 0) return;
    switch (final_byte) {
    case 'u': KittyKey(p, events); return;
    case '~':
        if (p.Get(0, 0, -1) == 27) {
            // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~.
            Parameters as_kitty;
            for (auto& field : as_kitty.value) field.fill(-1);
            as_kitty.fields = 2;
            as_kitty.count = {1, 1, 0, 0};
            as_kitty.value[0][0] = p.Get(2, 0, -1);
            as_kitty.value[1][0] = p.Get(1, 0, 1);
            KittyKey(as_kitty, events);
            return;
        }
        FunctionalKey(TildeKey, p.Get(0, 0, -1), p, 0, events);
        return;
    // rxvt's modified forms of the ~ keys: $ Shift, ^ Ctrl, @ Ctrl+Shift.
    case '$': FunctionalKey(TildeKey, p.Get(0, 0, -1), p, mod_bit::kShift, events); return;
    case '^': FunctionalKey(TildeKey, p.Get(0, 0, -1), p, mod_bit::kCtrl, events); return;
    case '@': FunctionalKey(TildeKey, p.Get(0, 0, -1), p, mod_bit::kCtrl | mod_bit::kShift, events); return;
    case 'I': if (p.Get(0, 0, -1) < 0) AddSimple(events, TerminalEvent::Kind::FocusIn); return;
    case 'O': if (p.Get(0, 0, -1) < 0) AddSimple(events, TerminalEvent::Kind::FocusOut); return;
    case 'R':
        // F3 and a cursor position report share the final R; no position is
        // ever asked for, and a report's row is rarely 1, so only CSI R and
        // CSI 1 ; mods R are F3.
        if (p.Get(0, 0, 1) != 1) return;
        break;
    case 'a': case 'b': case 'c': case 'd':
        if (p.Get(0, 0, -1) >= 0) return;
        FunctionalKey(LetterFinalKeyByNumber, final_byte, p, mod_bit::kShift, events);
        return;
    case 'E': return;  // the keypad's 5, which the BIOS leaves out
    default: break;
    }
    FunctionalKey(LetterFinalKeyByNumber, final_byte, p, 0, events);
}

void HandleSs3(std::string_view parameters, char final_byte, std::vector<TerminalEvent>& events) {
    Parameters p = ParseParameters(parameters);
    // Both ESC O 1 ; 5 P and the older ESC O 5 P carry a modifier.
    int mods_parameter = p.fields >= 2 ? p.Get(1, 0, 1) : p.Get(0, 0, 1);
    KeyModifier modifier = ModifierOf(ModifierBits(mods_parameter));
    if (final_byte >= 'a' && final_byte <= 'd') {
        AddKey(events, LetterFinalKey(final_byte, KeyModifier::Ctrl));
        return;
    }
    if (final_byte == 'M') {
        AddKey(events, console::EditingKey(NamedKey::Enter, modifier));
        return;
    }
    if (final_byte >= 'j' && final_byte <= 'y') {
        AddKey(events, KeypadCharacter(static_cast<char>(final_byte - 'j' + '*')));
        return;
    }
    if (final_byte == 'Z' || final_byte == 'E') return;
    AddKey(events, LetterFinalKey(final_byte, modifier));
}

bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

std::string DescribeEvent(const TerminalEvent& event) {
    static constexpr std::array<const char*, 6> kModifierNames = {"lshift", "rshift", "lctrl", "rctrl", "lalt", "ralt"};
    char buffer[32];
    switch (event.kind) {
    case TerminalEvent::Kind::Key:
        std::snprintf(buffer, sizeof buffer, "key %u/%u", event.key.ch, event.key.scan);
        return buffer;
    case TerminalEvent::Kind::CtrlBreak: return "break";
    case TerminalEvent::Kind::ModifierDown: return std::string("down ") + kModifierNames[static_cast<size_t>(event.modifier)];
    case TerminalEvent::Kind::ModifierUp: return std::string("up ") + kModifierNames[static_cast<size_t>(event.modifier)];
    case TerminalEvent::Kind::LockState:
        std::snprintf(buffer, sizeof buffer, "locks %02X", event.value);
        return buffer;
    case TerminalEvent::Kind::FocusIn: return "focus in";
    case TerminalEvent::Kind::FocusOut: return "focus out";
    case TerminalEvent::Kind::KittyFlags:
        std::snprintf(buffer, sizeof buffer, "kitty %u", event.value);
        return buffer;
    case TerminalEvent::Kind::DeviceAttributes: return "attributes";
    }
    return "?";
}

size_t TerminalInputDecoder::DecodeOne(std::string_view bytes, bool at_end, std::vector<TerminalEvent>& events) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    uint8_t b = byte(0);

    if (b == kEsc) {
        if (bytes.size() == 1) {
            if (!at_end) return 0;
            AddKey(events, console::EditingKey(NamedKey::Esc, KeyModifier::None));
            return 1;
        }
        uint8_t next = byte(1);
        if (next == '[') {
            if (bytes.size() == 2) {
                if (!at_end) return 0;
                AddKey(events, AltKey('['));
                return 2;
            }
            // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
            if (byte(2) == '[') {
                if (bytes.size() == 3) return at_end ? 3 : 0;
                uint8_t key = byte(3);
                if (key >= 'A' && key <= 'E') {
                    AddKey(events, console::FunctionKey(key - 'A' + 1, KeyModifier::None));
                    return 4;
                }
                return 3;
            }
            size_t i = 2;
            char marker = 0;
            if (byte(i) >= '<' && byte(i) <= '?') marker = static_cast<char>(byte(i++));
            size_t parameters_start = i;
            while (i < bytes.size() && IsParameterByte(byte(i))) ++i;
            size_t parameters_end = i;
            // rxvt ends its Shift forms with '$', which is otherwise an
            // intermediate byte; no reply this host asks for uses it.
            bool rxvt_shift = marker == 0 && i < bytes.size() && byte(i) == '$';
            if (!rxvt_shift) {
                while (i < bytes.size() && IsIntermediateByte(byte(i))) ++i;
            }
            if (i >= bytes.size()) {
                if (i > kLongestSequence) {
                    skipping_sequence_ = true;
                    return i;
                }
                return at_end ? i : 0;
            }
            uint8_t final_byte = byte(i);
            if (rxvt_shift || IsFinalByte(final_byte)) {
                HandleCsi(marker, bytes.substr(parameters_start, parameters_end - parameters_start),
                          bytes.substr(parameters_end, rxvt_shift ? 0 : i - parameters_end),
                          static_cast<char>(final_byte), events);
                return i + 1;
            }
            return i;  // broken off by a byte that cannot be in it
        }
        if (next == 'O') {
            if (bytes.size() == 2) {
                if (!at_end) return 0;
                AddKey(events, AltKey('O'));
                return 2;
            }
            size_t i = 2;
            while (i < bytes.size() && i <= kLongestSequence && (IsDigit(byte(i)) || byte(i) == ';')) ++i;
            if (i >= bytes.size()) return at_end ? i : 0;
            if (i > kLongestSequence) return i;
            uint8_t final_byte = byte(i);
            if (IsFinalByte(final_byte)) {
                HandleSs3(bytes.substr(2, i - 2), static_cast<char>(final_byte), events);
                return i + 1;
            }
            return i;
        }
        if (next == kEsc) {
            AddKey(events, console::EditingKey(NamedKey::Esc, KeyModifier::None));
            return 1;
        }
        if (next < 0x80) {
            AddKey(events, AltByte(next));
            return 2;
        }
        return 1;  // Alt with a character beyond ASCII has no BIOS code: the character alone
    }
    if (b == 0x7F) {
        AddKey(events, console::EditingKey(NamedKey::Backspace, KeyModifier::None));
        return 1;
    }
    if (b < 0x20) {
        AddKey(events, ControlByte(b));
        return 1;
    }
    if (b < 0x80) {
        AddKey(events, console::CharacterKey(b));
        return 1;
    }
    const console::Utf8Char decoded = console::DecodeUtf8(bytes);
    if (decoded.length == 0) return at_end ? bytes.size() : 0;
    if (decoded.valid) AddKey(events, TypedCharacter(decoded.character));
    return decoded.length;
}

void TerminalInputDecoder::Run(bool at_end, std::vector<TerminalEvent>& events) {
    size_t position = 0;
    while (position < pending_.size()) {
        if (skipping_sequence_) {
            auto b = static_cast<uint8_t>(pending_[position]);
            if (IsParameterByte(b) || IsIntermediateByte(b)) {
                ++position;
                continue;
            }
            skipping_sequence_ = false;
            if (IsFinalByte(b)) ++position;
            continue;
        }
        size_t taken = DecodeOne(std::string_view(pending_).substr(position), at_end, events);
        if (taken == 0) break;
        position += taken;
    }
    pending_.erase(0, position);
}

void TerminalInputDecoder::Feed(std::string_view bytes, std::vector<TerminalEvent>& events) {
    pending_.append(bytes);
    Run(false, events);
}

void TerminalInputDecoder::Flush(std::vector<TerminalEvent>& events) {
    Run(true, events);
    skipping_sequence_ = false;
}

std::vector<TerminalEvent> DecodeTerminalInput(std::string_view bytes) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> events;
    decoder.Feed(bytes, events);
    decoder.Flush(events);
    return events;
}

void ModifierState::Apply(const TerminalEvent& event) {
    switch (event.kind) {
    case TerminalEvent::Kind::ModifierDown: held_[static_cast<size_t>(event.modifier)] = true; break;
    case TerminalEvent::Kind::ModifierUp: held_[static_cast<size_t>(event.modifier)] = false; break;
    case TerminalEvent::Kind::LockState: locks_ = event.value; break;
    case TerminalEvent::Kind::FocusOut:
        // A release that happens in another window never reaches us.
        for (bool& held : held_) held = false;
        break;
    default: break;
    }
}

uint8_t ModifierState::ShiftByte() const {
    using namespace console::shift_bit;
    uint8_t bits = locks_;
    if (held_[static_cast<size_t>(ModifierKey::RightShift)]) bits |= kRightShift;
    if (held_[static_cast<size_t>(ModifierKey::LeftShift)]) bits |= kLeftShift;
    if (held_[static_cast<size_t>(ModifierKey::LeftCtrl)] || held_[static_cast<size_t>(ModifierKey::RightCtrl)]) bits |= kCtrl;
    if (held_[static_cast<size_t>(ModifierKey::LeftAlt)] || held_[static_cast<size_t>(ModifierKey::RightAlt)]) bits |= kAlt;
    return bits;
}

bool ModifierState::AnyHeld() const {
    for (bool held : held_) {
        if (held) return true;
    }
    return false;
}

}  // namespace hosts
