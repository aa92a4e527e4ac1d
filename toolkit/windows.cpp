#include "toolkit/windows.h"

#include <string>

#include "console/console.h"
#include "console/machine.h"
#include "toolkit/adapter.h"
#include "toolkit/key_poll.h"
#include "toolkit/text_placement.h"

namespace toolkit {

namespace {

struct FrameCharacters {
    uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

constexpr FrameCharacters kDoubleFrame{205, 186, 201, 187, 200, 188};
constexpr FrameCharacters kSingleFrame{196, 179, 218, 191, 192, 217};

constexpr uint8_t kSeparatorLine = 205;
constexpr uint8_t kLeftTee = 204;
constexpr uint8_t kRightTee = 185;

void WriteCharAt(int column, int row, uint8_t character) {
    WriteAt(column, row, std::string(1, static_cast<char>(character)));
}

// Gives one covered cell its shadow colour: the character stays, only the
// attribute changes.
void ShadeCell(int column, int row) {
    uint8_t character = 0;
    uint8_t attribute = 0;
    ReadCell(column, row, character, attribute);
    ShadowAttribute(attribute);
    WriteCharAt(column, row, character);
}

}  // namespace

void WriteBlankField(int n) {
    const uint8_t saved_attribute = console::TextAttribute();
    SetColorRole(ColorRole::InputField);
    console::WriteText(RepeatChar(' ', n));
    console::TextAttribute() = saved_attribute;
}

void ClearArea(int left, int top, int right, int bottom) {
    console::SetWindow(left, top, right, bottom);
    console::ClearWindow();
    console::SetWindow(1, 1, 80, 25);
}

void ReadCell(int column, int row, uint8_t& character, uint8_t& attribute) {
    console::Registers position;
    position.ax = 0x0200;
    position.bx = 0x0000;
    position.dx = console::Registers::Word(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
    console::CallBios(console::bios::kVideo, position);

    console::Registers read;
    read.ax = 0x0800;
    read.bx = 0x0000;
    console::CallBios(console::bios::kVideo, read);
    character = read.AL();
    attribute = read.AH();
}

void ShadowAttribute(uint8_t covered_attribute) {
    // The background has been set to black; only the foreground is chosen.
    const int background = covered_attribute / 16;  // blink bit included
    const int foreground = covered_attribute % 16;

    PickColor(7, background == 7 ? 0 : 7);
    if (ColorMode) {
        if ((background == 7 && foreground != 15) || (background == 0 && foreground == 0)) {
            PickColor(8, 7);
        } else if (foreground >= 1 && foreground <= 7) {
            PickColor(background, 7);
        }
    } else {
        if (background == 0 && (foreground == 0 || foreground == 7)) {
            PickColor(8, 0);
        } else if (background == 7 && foreground == 15) {
            PickColor(8, 7);
        }
    }
}

void DrawShadowedWindow(int left, int top, int right, int bottom) {
    const uint8_t saved_attribute = console::TextAttribute();
    ClearArea(left, top, right, bottom);
    console::SetBackground(0);

    for (int column = left + 2; column <= right + 2; ++column) ShadeCell(column, bottom + 1);
    for (int row = top + 1; row <= bottom; ++row) {
        ShadeCell(right + 1, row);
        // The cursor stands on (right + 2, row) after the first write.
        uint8_t character = 0;
        uint8_t attribute = 0;
        ReadCell(right + 2, row, character, attribute);
        ShadowAttribute(attribute);
        console::WriteChar(character);
    }

    console::TextAttribute() = saved_attribute;
}

void DrawFrame(int left, int right, int top, int bottom, int style) {
    FrameCharacters frame{};
    if (style == 0) {
        frame = kDoubleFrame;
    } else if (style == 1) {
        frame = kSingleFrame;
    } else {
        return;
    }

    for (int column = left + 1; column <= right - 1; ++column) {
        WriteCharAt(column, top, frame.horizontal);
        WriteCharAt(column, bottom, frame.horizontal);
    }
    for (int row = top + 1; row <= bottom - 1; ++row) {
        WriteCharAt(left, row, frame.vertical);
        WriteCharAt(right, row, frame.vertical);
    }
    WriteCharAt(left, top, frame.top_left);
    WriteCharAt(right, top, frame.top_right);
    WriteCharAt(left, bottom, frame.bottom_left);
    WriteCharAt(right, bottom, frame.bottom_right);
}

void ShowNotice(std::string_view text) {
    const int half = static_cast<int>(text.size()) / 2;
    SetColorRole(ColorRole::Notice);
    DrawShadowedWindow(36 - half, 11, 44 + half, 15);
    DrawFrame(37 - half, 43 + half, 11, 15, 1);
    WriteAt(40 - half, 13, text);
    CursorOff();
}

void OpenDialog(int title_rows, int body_rows, int footer_rows, int width, bool shadow,
                int column_shift, int row_shift) {
    const int box_width = width + 2;
    const int box_height = title_rows + body_rows + footer_rows + 3;
    const int top = (row_shift + 26 - box_height) / 2;  // truncates toward zero
    const int bottom = top + box_height;
    const int left = column_shift + 40 - box_width / 2;
    const int right = left + box_width;

    if (shadow) {
        DrawShadowedWindow(left, top, right, bottom);
    } else {
        ClearArea(left, top, right, bottom);
    }
    DrawFrame(left + 1, right - 1, top, bottom, 0);

    const int first_separator = top + title_rows + 1;
    const int second_separator = top + title_rows + body_rows + 2;
    const std::string separator = RepeatChar(kSeparatorLine, box_width - 3);
    WriteAt(left + 2, first_separator, separator);
    WriteAt(left + 2, second_separator, separator);

    WriteCharAt(left + 1, first_separator, kLeftTee);
    WriteCharAt(right - 1, first_separator, kRightTee);
    WriteCharAt(left + 1, second_separator, kLeftTee);
    WriteCharAt(right - 1, second_separator, kRightTee);
}

}  // namespace toolkit
