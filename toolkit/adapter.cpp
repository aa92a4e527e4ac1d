#include "toolkit/adapter.h"

#include "console/console.h"
#include "console/machine.h"

namespace toolkit {

namespace {

// What each role looks like on a monochrome screen: only reverse video,
// bright and normal exist there.
constexpr std::array<uint8_t, kColorRoles> kMonoAttributes = {
    0x70, 0x70, 0x0F, 0x0F, 0x07, 0x07, 0x70, 0x07, 0x70, 0x70, 0x07,
};

// The kind for each active display combination code that the BIOS can give;
// codes not listed are taken for a CGA.
AdapterKind KindOfDisplayCombination(uint8_t code) {
    switch (code) {
        case 0x00: return AdapterKind::None;
        case 0x01: return AdapterKind::Mda;
        case 0x02: return AdapterKind::Cga;
        case 0x04: return AdapterKind::EgaColor;
        case 0x05: return AdapterKind::EgaMono;
        case 0x07: return AdapterKind::VgaMono;
        case 0x08: return AdapterKind::VgaColor;
        case 0x0A: return AdapterKind::McgaColor;
        case 0x0B: return AdapterKind::McgaMono;
        case 0x0C: return AdapterKind::McgaColor;
        default: return AdapterKind::Cga;
    }
}

bool IsColorKind(AdapterKind kind) {
    return kind == AdapterKind::Cga || kind == AdapterKind::EgaColor || kind == AdapterKind::VgaColor ||
           kind == AdapterKind::McgaColor;
}

// The role's place in the tables, or -1 for a value outside them.
int RoleIndex(ColorRole role) {
    const int index = static_cast<int>(role);
    return index >= 0 && index < kColorRoles ? index : -1;
}

}  // namespace

// Before start-up the table is empty and roles render in monochrome; the
// segment is the colour screen, which is where the PC starts.
std::array<ColorPair, kColorRoles> ColorRoleTable{};
bool ColorMode = false;
uint16_t VideoSegment = console::kColorSegment;

AdapterKind DetectAdapter() {
    // Newer BIOSes (VGA, MCGA) know the display combination service.
    console::Registers combination;
    combination.ax = 0x1A00;
    console::CallBios(console::bios::kVideo, combination);
    if (combination.AL() == 0x1A) return KindOfDisplayCombination(combination.BL());

    // An EGA BIOS answers the information call by changing BX.
    console::Registers ega;
    ega.ax = 0x1200;
    ega.bx = 0x0010;
    console::CallBios(console::bios::kVideo, ega);
    if (ega.bx != 0x0010) return ega.BH() == 0 ? AdapterKind::EgaColor : AdapterKind::EgaMono;

    // Older machines only say which video mode they start in.
    console::Registers equipment;
    console::CallBios(console::bios::kEquipment, equipment);
    const int initial_mode = (equipment.AL() >> 4) & 0x03;
    return initial_mode == 0x03 ? AdapterKind::Mda : AdapterKind::Cga;
}

void InitVideo() {
    const AdapterKind kind = DetectAdapter();
    if (IsColorKind(kind)) {
        ColorMode = true;
        VideoSegment = console::kColorSegment;
        console::SetTextMode(3);
    } else {
        ColorMode = false;
        VideoSegment = console::kMonochromeSegment;
        console::SetTextMode(2);
    }
}

void SetColorRole(ColorRole role) {
    if (!ColorMode) {
        MonoAttribute(role);
        return;
    }
    // No screen asks for a role outside the table; the attribute stays as it was.
    const int index = RoleIndex(role);
    if (index < 0) return;
    console::SetForeground(ColorRoleTable[static_cast<size_t>(index)].Foreground);
    console::SetBackground(ColorRoleTable[static_cast<size_t>(index)].Background);
}

void MonoAttribute(ColorRole role) {
    const int index = RoleIndex(role);
    if (index < 0) return;
    console::TextAttribute() = kMonoAttributes[static_cast<size_t>(index)];
}

void PickColor(int color_foreground, int mono_foreground) {
    console::SetForeground(ColorMode ? color_foreground : mono_foreground);
}

std::array<ColorPair, kColorRoles> StandardColorRoles() {
    return {{
        {0, 15},   // input fields
        {4, 15},
        {15, 0},   // the board
        {12, 0},   // visitors' score
        {10, 0},   // home score
        {7, 1},    // names and sensitivity dialogs
        {7, 4},
        {7, 0},    // bars, prompt, digit being edited
        {0, 2},    // notices
        {15, 4},   // help sheets
        {14, 0},   // period marker
    }};
}

void ResetDisplaySettings() {
    ColorRoleTable = {};
    ColorMode = false;
    VideoSegment = console::kColorSegment;
}

}  // namespace toolkit
