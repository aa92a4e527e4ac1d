#include "cp437.h"

#include <array>

namespace console {

namespace {

constexpr std::array<char16_t, 32> kControls = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr std::array<char16_t, 128> kHigh = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
    if (code < 32) return kControls[code];
    if (code == 127) return U'\u2302';
    if (code < 127) return code;
    return kHigh[code - 128];
}

bool UnicodeToCp437(char32_t character, uint8_t& code) {
    if (character >= 32 && character < 127) {
        code = static_cast<uint8_t>(character);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (kHigh[static_cast<size_t>(i)] == character) {
            code = static_cast<uint8_t>(128 + i);
            return true;
        }
    }
    return false;
}

namespace {

// The length of a UTF-8 sequence from its lead byte, 0 for a byte that
// cannot start one.
int Utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool Utf8SecondByteValid(uint8_t lead, uint8_t second) {
    if ((second & 0xC0) != 0x80) return false;
    if (lead == 0xE0) return second >= 0xA0;  // overlong
    if (lead == 0xED) return second < 0xA0;   // surrogates
    if (lead == 0xF0) return second >= 0x90;  // overlong
    if (lead == 0xF4) return second < 0x90;   // beyond U+10FFFF
    return true;
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view bytes) {
    Utf8Char decoded;
    if (bytes.empty()) return decoded;
    const auto byte = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(0);
    const int length = Utf8Length(lead);
    const Utf8Char skip{0, 1, false};
    if (length == 0) return skip;
    if (length > 1 && bytes.size() >= 2 && !Utf8SecondByteValid(lead, byte(1))) return skip;
    for (size_t i = 2; i < static_cast<size_t>(length) && i < bytes.size(); ++i) {
        if ((byte(i) & 0xC0) != 0x80) return skip;
    }
    if (bytes.size() < static_cast<size_t>(length)) return decoded;
    decoded.character = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < static_cast<size_t>(length); ++i) {
        decoded.character = decoded.character << 6 | (byte(i) & 0x3F);
    }
    decoded.length = static_cast<size_t>(length);
    decoded.valid = true;
    return decoded;
}

void AppendUtf8(std::string& out, uint8_t code) {
    char32_t c = Cp437ToUnicode(code);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace console
