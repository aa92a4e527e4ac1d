#include "console.h"

#include "ctrl_break.h"
#include "machine.h"

namespace console {

namespace {

constexpr int kBeepHz = 896;  // the BIOS's own beep, divisor 1331
constexpr int kBeepMs = 250;

ConsoleState& Crt() { return ThePc().Crt(); }

int WindowWidth() { return Crt().window_right - Crt().window_left + 1; }
int WindowHeight() { return Crt().window_bottom - Crt().window_top + 1; }

void PutCell(int column0, int row0, uint8_t ch, uint8_t attribute) {
    Machine& pc = ThePc();
    FarPointer screen{pc.DisplaySegment(), 0, nullptr};
    auto at = static_cast<uint32_t>((row0 * TextScreen::kColumns + column0) * 2);
    pc.WriteByte(screen, at, ch);
    pc.WriteByte(screen, at + 1, attribute);
}

uint8_t CellByte(int column0, int row0, int which) {
    Machine& pc = ThePc();
    FarPointer screen{pc.DisplaySegment(), 0, nullptr};
    return pc.ReadByte(screen, static_cast<uint32_t>((row0 * TextScreen::kColumns + column0) * 2 + which));
}

void BlankRow(int row0, uint8_t attribute) {
    for (int column0 = Crt().window_left; column0 <= Crt().window_right; ++column0) {
        PutCell(column0, row0, ' ', attribute);
    }
}

// Moves the window's rows up by one and blanks its bottom row.
void ScrollWindowUp() {
    const ConsoleState& crt = Crt();
    for (int row0 = crt.window_top; row0 < crt.window_bottom; ++row0) {
        for (int column0 = crt.window_left; column0 <= crt.window_right; ++column0) {
            PutCell(column0, row0, CellByte(column0, row0 + 1, 0), CellByte(column0, row0 + 1, 1));
        }
    }
    BlankRow(crt.window_bottom, crt.text_attribute);
}

void LineFeed() {
    Machine& pc = ThePc();
    if (pc.CursorRow0() >= Crt().window_bottom) {
        ScrollWindowUp();
        pc.SetCursorPosition(pc.CursorColumn0(), Crt().window_bottom);
    } else {
        pc.SetCursorPosition(pc.CursorColumn0(), pc.CursorRow0() + 1);
    }
}

void Output(uint8_t ch) {
    Machine& pc = ThePc();
    switch (ch) {
    case 7:
        pc.ToneOn(kBeepHz);
        WaitMs(kBeepMs);
        pc.ToneOff();
        return;
    case 8:
        if (pc.CursorColumn0() > Crt().window_left) pc.SetCursorPosition(pc.CursorColumn0() - 1, pc.CursorRow0());
        return;
    case 10: LineFeed(); return;
    case 13: pc.SetCursorPosition(Crt().window_left, pc.CursorRow0()); return;
    default: break;
    }
    PutCell(pc.CursorColumn0(), pc.CursorRow0(), ch, Crt().text_attribute);
    if (pc.CursorColumn0() >= Crt().window_right) {
        pc.SetCursorPosition(Crt().window_left, pc.CursorRow0());
        LineFeed();
    } else {
        pc.SetCursorPosition(pc.CursorColumn0() + 1, pc.CursorRow0());
    }
}

}  // namespace

void CheckCtrlBreak() {
    Machine& pc = ThePc();
    if (!pc.Keys().CtrlBreakRaised()) return;
    pc.Keys().ClearCtrlBreak();
    pc.Keys().Clear();
    Crt().scan_code_pending = false;
    for (uint8_t ch : {uint8_t{'^'}, uint8_t{'C'}, uint8_t{13}, uint8_t{10}}) Output(ch);
    throw ProgramTermination{kCtrlBreakExitCode};
}

void MoveCursor(int column, int row) {
    if (column < 1 || row < 1 || column > WindowWidth() || row > WindowHeight()) return;
    ThePc().SetCursorPosition(Crt().window_left + column - 1, Crt().window_top + row - 1);
}

int CursorColumn() { return ThePc().CursorColumn0() - Crt().window_left + 1; }

int CursorRow() { return ThePc().CursorRow0() - Crt().window_top + 1; }

void SetWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > TextScreen::kColumns || bottom > TextScreen::kRows) return;
    if (left > right || top > bottom) return;
    ConsoleState& crt = Crt();
    crt.window_left = left - 1;
    crt.window_top = top - 1;
    crt.window_right = right - 1;
    crt.window_bottom = bottom - 1;
    ThePc().SetCursorPosition(crt.window_left, crt.window_top);
}

void ClearWindow() {
    ThePc().CountCall();
    for (int row0 = Crt().window_top; row0 <= Crt().window_bottom; ++row0) BlankRow(row0, Crt().text_attribute);
    ThePc().SetCursorPosition(Crt().window_left, Crt().window_top);
}

void ClearToLineEnd() {
    Machine& pc = ThePc();
    for (int column0 = pc.CursorColumn0(); column0 <= Crt().window_right; ++column0) {
        PutCell(column0, pc.CursorRow0(), ' ', Crt().text_attribute);
    }
}

void SetForeground(int value) {
    auto byte = static_cast<uint8_t>(value);
    uint8_t& attribute = Crt().text_attribute;
    uint8_t foreground = byte < 16 ? byte : static_cast<uint8_t>((byte % 16) | 0x80);
    attribute = static_cast<uint8_t>((attribute & 0x70) | foreground);
}

void SetBackground(int value) {
    auto byte = static_cast<uint8_t>(value);
    uint8_t& attribute = Crt().text_attribute;
    attribute = static_cast<uint8_t>((attribute & 0x8F) | ((byte % 8) << 4));
}

uint8_t& TextAttribute() { return Crt().text_attribute; }

void SetTextMode(int mode) {
    ThePc().SetVideoMode(static_cast<uint8_t>(mode));
    ConsoleState& crt = Crt();
    crt.window_left = 0;
    crt.window_top = 0;
    crt.window_right = TextScreen::kColumns - 1;
    crt.window_bottom = TextScreen::kRows - 1;
    crt.text_attribute = crt.start_attribute;
    ClearWindow();
}

void WriteText(std::string_view text) {
    CheckCtrlBreak();
    ThePc().CountCall();
    for (char ch : text) Output(static_cast<uint8_t>(ch));
}

void WriteChar(uint8_t ch) {
    CheckCtrlBreak();
    ThePc().CountCall();
    Output(ch);
}

void WaitMs(int ms) {
    if (ms <= 0) return;
    ThePc().WaitOnTimeline(std::chrono::milliseconds(ms));
}

void ToneOn(int hz) { ThePc().ToneOn(hz); }

void ToneOff() { ThePc().ToneOff(); }

bool KeyWaiting() {
    CheckCtrlBreak();
    if (Crt().scan_code_pending) {
        ThePc().NoteKeyboardCheck();
        ThePc().PollPoint();
        return true;
    }
    Registers registers;
    registers.SetAH(0x01);
    CallBios(bios::kKeyboard, registers);
    return !registers.zero_flag;
}

uint8_t ReadKeyChar() {
    CheckCtrlBreak();
    ConsoleState& crt = Crt();
    if (crt.scan_code_pending) {
        crt.scan_code_pending = false;
        ThePc().NoteOutput();
        return crt.pending_scan_code;
    }
    Registers registers;
    registers.SetAH(0x00);
    CallBios(bios::kKeyboard, registers);
    if (registers.AL() == 0) {
        crt.scan_code_pending = true;
        crt.pending_scan_code = registers.AH();
    }
    return registers.AL();
}

void GetClock(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths) {
    DosClock::TimeOfDay time = ThePc().TimeOfDay();
    hour = time.hour;
    minute = time.minute;
    second = time.second;
    hundredths = time.hundredths;
}

std::string ProgramArgument(int n) {
    const std::string& tail = Crt().command_tail;
    int word = 0;
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) <= 32) ++i;
        if (i == tail.size()) break;
        size_t start = i;
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) > 32) ++i;
        if (++word == n) return tail.substr(start, i - start);
    }
    return {};
}

uint8_t UpperCaseChar(uint8_t ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

}  // namespace console
