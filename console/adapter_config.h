#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cell_look.h"

namespace console {

// How the emulated display adapter answers the BIOS's questions, and which
// video memory it shows. Tests may set any combination of answers.
struct AdapterConfig {
    // INT 10h AX=1A00h: answered (AL=1Ah) with this display combination code.
    bool display_combination = true;
    uint8_t display_combination_code = 0x08;
    // INT 10h AH=12h BL=10h: an EGA-class BIOS answers with BH (0 colour
    // monitor, 1 monochrome) and BL (memory size code).
    bool ega_information = true;
    uint8_t ega_monitor = 0;
    // INT 11h: bits 4-5 of the equipment list, the initial video mode
    // (1: 40x25 colour, 2: 80x25 colour, 3: 80x25 monochrome).
    uint8_t equipment_video_mode = 2;
    // The display itself, which decides the video memory shown: B000h for a
    // monochrome one, B800h for colour.
    DisplayKind display = DisplayKind::Color;
};

// The presets of --adapter: vga, vga-mono, mcga, mcga-mono, ega, ega-mono,
// cga, mda, none.
std::optional<AdapterConfig> AdapterPreset(std::string_view name);
// The accepted names, for messages: "vga, vga-mono, ...".
std::string_view AdapterPresetNames();

}  // namespace console
