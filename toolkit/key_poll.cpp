#include "toolkit/key_poll.h"

#include "console/machine.h"
#include "toolkit/adapter.h"

namespace toolkit {

namespace {

void SetCursorShape(uint16_t lines) {
    console::Registers registers;
    registers.ax = 0x0100;
    registers.cx = lines;
    console::CallBios(console::bios::kVideo, registers);
}

}  // namespace

bool PollKey(KeyPoll& key) {
    key.Extended = false;
    key.ScanCode = 0;

    console::Registers status;
    status.ax = 0x0100;
    console::CallBios(console::bios::kKeyboard, status);
    const bool key_waiting = !status.zero_flag;

    if (key_waiting) {
        console::Registers read;
        read.ax = 0x0000;
        console::CallBios(console::bios::kKeyboard, read);
        key.Ch = read.AL();
        key.ScanCode = read.AH();
        key.Extended = key.Ch == 0;
    }

    // The shift state is wanted on every pass, key or not: it is how the
    // operator scores.
    console::Registers shift;
    shift.ax = 0x0200;
    console::CallBios(console::bios::kKeyboard, shift);
    key.ShiftFlags = shift.AL();

    return key_waiting;
}

void CursorOn() {
    // Asked afresh each time: the shape belongs to the adapter, and CursorOff
    // has left nothing of the old one to go back to.
    const AdapterKind kind = DetectAdapter();
    const bool short_cell = kind == AdapterKind::Cga || kind == AdapterKind::EgaColor;
    const uint8_t start_line = short_cell ? 6 : 12;
    const uint8_t end_line = short_cell ? 7 : 13;
    SetCursorShape(console::Registers::Word(start_line, end_line));
}

void CursorOff() {
    // Bit 5 of the start line tells the BIOS to hide the cursor.
    SetCursorShape(0x2000);
}

}  // namespace toolkit
