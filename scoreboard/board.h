#pragma once

#include <array>
#include <cstdint>

#include "toolkit/adapter.h"

namespace scoreboard {

// 5 rows by 3 columns of cells in row order, 1 lit and 0 unlit.
using Glyph = std::array<uint8_t, 15>;

// Glyph 0 is the blank; glyph k + 1 is the digit k.
extern const std::array<Glyph, 11> BigDigitFont;

// Positions of the clock digits and of the scores' units.
inline constexpr std::array<int16_t, 5> kClockPosition{0, 3, 19, 41, 57};
inline constexpr int16_t kHomeUnits = 30;
inline constexpr int16_t kVisitorUnits = 70;
// The most the three digits of a score can show.
inline constexpr int16_t kHighestScore = 999;

void DrawBoard();
void DrawClockGlyph(int16_t x, toolkit::ColorRole role, Glyph glyph);
void DrawScoreGlyph(int16_t x, toolkit::ColorRole role, Glyph glyph);
void DrawClockDigit(int16_t x, toolkit::ColorRole role, int16_t value);
void DrawScoreDigit(int16_t value, int16_t x, toolkit::ColorRole role);
void ChangeScore(int16_t x, int16_t& score, bool up);
void DrawTenths();
void NextPeriod();

}  // namespace scoreboard
