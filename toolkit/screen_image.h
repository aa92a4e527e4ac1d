#pragma once

#include <array>
#include <cstdint>

#include "console/machine.h"

// Copies of the whole text screen, the snow-free block copy and the backdrop.
namespace toolkit {

using ScreenImage = std::array<uint8_t, console::TextScreen::kBytes>;

extern ScreenImage BoardImage;
extern ScreenImage EditorImage;

// The image as a far pointer in the program's data segment.
console::FarPointer ImageAddress(ScreenImage& image);

void SaveScreen(ScreenImage& image);
void RestoreScreen(ScreenImage& image);
void CopyScreenBlock(console::FarPointer source, console::FarPointer destination, int count);
void FillBackdrop(uint8_t attribute, uint8_t character);

}  // namespace toolkit
