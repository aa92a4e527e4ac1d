#pragma once

#include <cstdint>
#include <string>

namespace console {

// The Unicode character that code page 437 shows for a byte, with the
// graphic forms of the control codes (1 is a smiling face) and 0 as a blank.
char32_t Cp437ToUnicode(uint8_t code);

// The byte of code page 437 that shows the character, if there is one.
bool UnicodeToCp437(char32_t character, uint8_t& code);

// Appends the UTF-8 form of a code page 437 byte.
void AppendUtf8(std::string& out, uint8_t code);

}  // namespace console
