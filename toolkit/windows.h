#pragma once

#include <cstdint>
#include <string_view>

// Cleared rectangles, shadowed boxes, frames, dialogs, notices, input fields.
namespace toolkit {

void WriteBlankField(int n);
void ClearArea(int left, int top, int right, int bottom);
void ReadCell(int column, int row, uint8_t& character, uint8_t& attribute);
void ShadowAttribute(uint8_t covered_attribute);
void DrawShadowedWindow(int left, int top, int right, int bottom);
void DrawFrame(int left, int right, int top, int bottom, int style);
void ShowNotice(std::string_view text);
void OpenDialog(int title_rows, int body_rows, int footer_rows, int width, bool shadow,
                int column_shift, int row_shift);

}  // namespace toolkit
