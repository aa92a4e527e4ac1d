#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toolkit {

std::string RepeatChar(uint8_t character, int n);
void WriteAt(int column, int row, std::string_view text);
void WriteCentered(int row, std::string_view text);
void CursorLeft(int n);

}  // namespace toolkit
