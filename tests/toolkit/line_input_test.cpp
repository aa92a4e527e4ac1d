#include "toolkit/line_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "test_pc.h"
#include "toolkit/windows.h"

namespace {

using toolkit_test::TestPc;

constexpr int kFieldColumn = 39;
constexpr int kFieldRow = 11;

struct LineCase {
    const char* what;
    std::vector<std::string_view> keys;
    int max_length;
    std::string text;
    uint8_t end_key;
    std::string field;     // the field's 13 cells after the input
    int cursor_column;     // where the cursor stands after it
    int keys_left = 0;     // keys still in the buffer
    uint8_t shift_flags = 0;
};

const std::string kBlankField(13, ' ');

std::string Field(std::string shown) { return shown + std::string(13 - shown.size(), ' '); }

const LineCase kCases[] = {
    {"letters then Enter", {"a", "b", "Enter"}, 13, "AB", 13, Field("AB"), 41},
    {"Esc at once", {"Esc"}, 13, "", 27, kBlankField, 39},
    {"Esc keeps what was typed", {"x", "y", "Esc"}, 13, "XY", 27, Field("XY"), 41},
    {"F1 ends", {"a", "F1", "b"}, 13, "A", 59, Field("A"), 40, 1},
    {"a typed ; is stored and ends", {"a", ";", "b"}, 13, "A;", 59, Field("A;"), 41, 1},
    {"a full field stays open and ignores further characters",
     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "s", "Enter", "x"},
     13, "ABCDEFGHIJKLM", 13, "ABCDEFGHIJKLM", 52, 1},
    {"a typed ; ends a full field unstored", {"1", "2", "3", ";", "x"}, 2, "12", 59, Field("12"), 41, 1},
    {"Esc ends a full field", {"1", "2", "Esc"}, 2, "12", 27, Field("12"), 41},
    {"F1 ends a full field", {"1", "2", "F1"}, 2, "12", 59, Field("12"), 41},
    {"Backspace in a full field makes room again", {"1", "2", "3", "Backspace", "4", "Enter"}, 2, "14", 13,
     Field("14"), 41},
    {"Backspace blanks but never shortens",
     {"A", "B", "C", "Backspace", "Backspace", "Enter"}, 13, "A  ", 13, Field("A"), 40},
    {"typing after Backspace overwrites", {"A", "B", "C", "Backspace", "X", "Enter"}, 13, "ABX", 13,
     Field("ABX"), 42},
    {"Backspace at the first place does nothing", {"Backspace", "a", "Enter"}, 13, "A", 13, Field("A"), 40},
    {"Ctrl-H is a Backspace too", {"a", "b", "Ctrl-H", "Enter"}, 13, "A ", 13, Field("A"), 40},
    {"only codes 32 to 96 are taken",
     {"{", "|", "}", "~", "raw:200:0", "raw:128:0", "Tab", "`", " ", "!", "Enter"}, 13, "` !", 13,
     Field("` !"), 42},
    {"extended keys end on scan 27", {"a", "raw:0:27"}, 13, "A", 27, Field("A"), 40},
    {"extended keys end on scan 13", {"a", "raw:0:13"}, 13, "A", 13, Field("A"), 40},
    {"extended keys act as Backspace on scan 8", {"a", "b", "raw:0:8", "Enter"}, 13, "A ", 13, Field("A"), 40},
    {"other extended keys are never stored", {"Left", "F2", "raw:0:65", "Alt-X", "q", "Enter"}, 13, "Q", 13,
     Field("Q"), 40},
    {"no room at all", {"a"}, 0, "", 32, kBlankField, 39, 1},
    {"less than no room", {"a"}, -1, "", 32, kBlankField, 39, 1},
    {"the shift state of the last key stays", {"a", "Enter"}, 13, "A", 13, Field("A"), 40, 0,
     console::shift_bit::kLeftShift},
};

TEST(ReadLine, FollowsTheKeys) {
    for (bool end_key_is_key_char : {false, true}) {
        for (const LineCase& c : kCases) {
            const std::string what =
                std::string(c.what) + (end_key_is_key_char ? ", EndKey in the key record" : "");
            TestPc pc;
            toolkit_test::UseStandardRoles(true);
            pc.Pc().Keys().SetShiftFlags(c.shift_flags);
            for (std::string_view name : c.keys) pc.Keys({name});
            console::TextAttribute() = 0x17;  // the dialog
            console::MoveCursor(kFieldColumn, kFieldRow);
            toolkit::WriteBlankField(13);
            toolkit::SetColorRole(toolkit::ColorRole::InputField);
            console::MoveCursor(kFieldColumn, kFieldRow);

            toolkit::KeyPoll key;
            uint8_t separate_end_key = 0;
            uint8_t& end_key = end_key_is_key_char ? key.Ch : separate_end_key;
            std::string text = "left over";
            toolkit::ReadLine(key, text, end_key, c.max_length);

            EXPECT_EQ(text, c.text) << what;
            EXPECT_EQ(int{end_key}, int{c.end_key}) << what;
            EXPECT_EQ(pc.Text(kFieldRow, kFieldColumn, kFieldColumn + 12), c.field) << what;
            for (int column = kFieldColumn; column < kFieldColumn + 13; ++column) {
                EXPECT_EQ(pc.Attr(column, kFieldRow), 0x70) << what << ", column " << column;
            }
            EXPECT_EQ(pc.Char(kFieldColumn - 1, kFieldRow), ' ') << what;
            EXPECT_EQ(pc.Attr(kFieldColumn - 1, kFieldRow), 0x07) << what;
            EXPECT_EQ(console::CursorColumn(), c.cursor_column) << what;
            EXPECT_EQ(console::CursorRow(), kFieldRow) << what;
            EXPECT_FALSE(pc.Screen().cursor_visible) << what;
            EXPECT_EQ(pc.Pc().Keys().Count(), c.keys_left) << what;
            EXPECT_EQ(key.ShiftFlags, c.shift_flags) << what;
        }
    }
}

}  // namespace
