#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The Unicode character that code page 437 shows for a byte, with the
// graphic forms of the control codes (1 is a smiling face) and 0 as a blank.
char32_t Cp437ToUnicode(uint8_t code);

// The byte of code page 437 that shows the character, if there is one.
bool UnicodeToCp437(char32_t character, uint8_t& code);

// Appends the UTF-8 form of a code page 437 byte.
void AppendUtf8(std::string& out, uint8_t code);

// The first character of UTF-8 text, as the Unicode standard allows it: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
struct Utf8Char {
    char32_t character = 0;
    // The bytes it takes; 0 when the text ends inside a sequence that more
    // bytes may still complete (or the text is empty).
    size_t length = 0;
    // False: the first byte starts no character and is to be skipped alone.
    bool valid = false;
};
Utf8Char DecodeUtf8(std::string_view bytes);

}  // namespace console
