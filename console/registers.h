#pragma once

#include <cstdint>

namespace console {

// The BIOS interrupts the emulated PC answers.
namespace bios {
inline constexpr uint8_t kVideo = 0x10;
inline constexpr uint8_t kEquipment = 0x11;
inline constexpr uint8_t kKeyboard = 0x16;
}  // namespace bios

// The register block of a BIOS call: the four general registers as 16-bit
// words with their 8-bit halves, and the zero flag that the keyboard status
// call answers with.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    bool zero_flag = false;

    static uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
    static uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
    static uint16_t Word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

    uint8_t AL() const { return Low(ax); }
    uint8_t AH() const { return High(ax); }
    uint8_t BL() const { return Low(bx); }
    uint8_t BH() const { return High(bx); }
    uint8_t CL() const { return Low(cx); }
    uint8_t CH() const { return High(cx); }
    uint8_t DL() const { return Low(dx); }
    uint8_t DH() const { return High(dx); }
    void SetAL(uint8_t v) { ax = Word(AH(), v); }
    void SetAH(uint8_t v) { ax = Word(v, AL()); }
    void SetBL(uint8_t v) { bx = Word(BH(), v); }
    void SetBH(uint8_t v) { bx = Word(v, BL()); }
    void SetCL(uint8_t v) { cx = Word(CH(), v); }
    void SetCH(uint8_t v) { cx = Word(v, CL()); }
    void SetDL(uint8_t v) { dx = Word(DH(), v); }
    void SetDH(uint8_t v) { dx = Word(v, DL()); }
};

}  // namespace console
