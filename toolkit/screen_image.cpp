#include "toolkit/screen_image.h"

#include "console/machine.h"
#include "toolkit/adapter.h"

namespace toolkit {

namespace {

// The program's data segment, where the images live. Any segment other
// than the two video segments will do: only those are special to the copy.
constexpr uint16_t kDataSegment = 0x1000;

// Bits of the CGA status register, port 3DAh.
constexpr uint8_t kDisplayInactive = 0x01;  // horizontal or vertical retrace
constexpr uint8_t kVerticalRetrace = 0x08;

// An EGA or VGA BIOS changes BL in the information call; those adapters
// have no snow, so the copy need not wait for them.
bool EgaClassBiosPresent() {
    console::Registers registers;
    registers.ax = 0x1200;
    registers.bx = 0x0010;
    console::CallBios(console::bios::kVideo, registers);
    return registers.BL() != 0x10;
}

// Returns at a moment when the CGA does not read video memory, with
// interrupts masked so that nothing can delay the access that follows:
// during the vertical retrace, or at the very start of a horizontal one.
void WaitForSafeMoment(console::Machine& pc) {
    for (;;) {
        pc.DisableInterrupts();
        if (pc.InPort(console::kStatusPort) & kVerticalRetrace) return;
        pc.EnableInterrupts();
        // A horizontal retrace already under way may end before the access:
        // let it pass and catch the start of the next one.
        if (pc.InPort(console::kStatusPort) & kDisplayInactive) continue;
        pc.DisableInterrupts();
        while (!(pc.InPort(console::kStatusPort) & kDisplayInactive)) {
        }
        return;
    }
}

void PlainCopy(console::Machine& pc, console::FarPointer source, console::FarPointer destination,
               int count) {
    for (int index = 0; index < count; ++index) {
        const auto at = static_cast<uint32_t>(index);
        pc.WriteByte(destination, at, pc.ReadByte(source, at));
    }
}

// The three snow-free loops move one cell (a word) per step. An odd count
// moves one byte more than asked, as a word loop must.
void CopyBetweenColorScreens(console::Machine& pc, console::FarPointer source,
                             console::FarPointer destination, int count) {
    for (uint32_t index = 0; count > 0; index += 2, count -= 2) {
        WaitForSafeMoment(pc);
        const uint16_t word = pc.ReadWord(source, index);
        WaitForSafeMoment(pc);
        pc.WriteWord(destination, index, word);
    }
}

void CopyFromColorScreen(console::Machine& pc, console::FarPointer source,
                         console::FarPointer destination, int count) {
    for (uint32_t index = 0; count > 0; index += 2, count -= 2) {
        WaitForSafeMoment(pc);
        pc.WriteWord(destination, index, pc.ReadWord(source, index));
    }
}

void CopyToColorScreen(console::Machine& pc, console::FarPointer source,
                       console::FarPointer destination, int count) {
    for (uint32_t index = 0; count > 0; index += 2, count -= 2) {
        const uint16_t word = pc.ReadWord(source, index);
        WaitForSafeMoment(pc);
        pc.WriteWord(destination, index, word);
    }
}

}  // namespace

ScreenImage BoardImage{};
ScreenImage EditorImage{};

console::FarPointer ImageAddress(ScreenImage& image) {
    return console::FarPointer{kDataSegment, 0, image.data()};
}

void SaveScreen(ScreenImage& image) {
    CopyScreenBlock(console::FarPointer{VideoSegment, 0, nullptr}, ImageAddress(image), console::TextScreen::kBytes);
}

void RestoreScreen(ScreenImage& image) {
    CopyScreenBlock(ImageAddress(image), console::FarPointer{VideoSegment, 0, nullptr}, console::TextScreen::kBytes);
}

void CopyScreenBlock(console::FarPointer source, console::FarPointer destination, int count) {
    console::Machine& pc = console::ThePc();
    const bool interrupts_on_entry = pc.InterruptsEnabled();

    const bool source_on_color_screen = source.segment == console::kColorSegment;
    const bool destination_on_color_screen = destination.segment == console::kColorSegment;
    if (EgaClassBiosPresent() || (!source_on_color_screen && !destination_on_color_screen)) {
        PlainCopy(pc, source, destination, count);
        return;
    }

    if (source_on_color_screen && destination_on_color_screen) {
        CopyBetweenColorScreens(pc, source, destination, count);
    } else if (source_on_color_screen) {
        CopyFromColorScreen(pc, source, destination, count);
    } else {
        CopyToColorScreen(pc, source, destination, count);
    }

    // The waits leave interrupts masked after the last word; the caller gets
    // the interrupt flag back as it had it.
    pc.EnableInterrupts();
    if (!interrupts_on_entry) pc.DisableInterrupts();
}

void FillBackdrop(uint8_t attribute, uint8_t character) {
    if (attribute == 2) {
        const ColorPair board = ColorRoleTable[static_cast<size_t>(ColorRole::Board)];
        attribute = static_cast<uint8_t>(board.Background * 16 + board.Foreground);
    }
    if (!ColorMode) {
        attribute = 0x0F;
        character = 177;
    }
    for (size_t index = 0; index < BoardImage.size(); index += 2) {
        BoardImage[index] = character;
        BoardImage[index + 1] = attribute;
    }
    RestoreScreen(BoardImage);
}

}  // namespace toolkit
