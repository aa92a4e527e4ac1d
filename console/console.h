#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The console services the program is built on: a text window with a cursor
// and a current attribute, character output, clears, the text mode, waits,
// speaker tones, key reading, the system time and the command line. All act
// on the emulated PC, ThePc(). Positions are 1-based and window-relative.
namespace console {

void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void ClearToLineEnd();
void SetForeground(int value);
void SetBackground(int value);
// The attribute of writes and clears; callers read and assign it.
uint8_t& TextAttribute();
void SetTextMode(int mode);
void WriteText(std::string_view text);  // code page 437 bytes
void WriteChar(uint8_t ch);
void WaitMs(int ms);
void ToneOn(int hz);
void ToneOff();
bool KeyWaiting();
uint8_t ReadKeyChar();
void GetClock(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths);
std::string ProgramArgument(int n);
uint8_t UpperCaseChar(uint8_t ch);

}  // namespace console
