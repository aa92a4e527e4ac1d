#pragma once

#include <cstdint>

// Keyboard polling through the BIOS, and the cursor.
namespace toolkit {

struct KeyPoll {
    uint8_t Ch = 0;
    bool Extended = false;
    uint8_t ScanCode = 0;
    uint8_t ShiftFlags = 0;
};

bool PollKey(KeyPoll& key);
void CursorOn();
void CursorOff();

}  // namespace toolkit
