#include "toolkit/key_poll.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/keyboard.h"
#include "test_pc.h"

namespace {

using console::shift_bit::kCapsLock;
using console::shift_bit::kLeftShift;
using console::shift_bit::kNumLock;
using toolkit::KeyPoll;
using toolkit_test::TestPc;

TEST(PollKey, NoKeyKeepsTheCharacterAndReportsTheShiftState) {
    TestPc pc;
    KeyPoll key;
    key.Ch = 'x';
    key.Extended = true;
    key.ScanCode = 45;
    pc.Pc().Keys().SetShiftFlags(kLeftShift);

    EXPECT_FALSE(toolkit::PollKey(key));
    EXPECT_EQ(key.Ch, 'x');
    EXPECT_FALSE(key.Extended);
    EXPECT_EQ(key.ScanCode, 0);
    EXPECT_EQ(key.ShiftFlags, kLeftShift);
}

TEST(PollKey, TakesOneKeyPerCall) {
    struct Case {
        const char* name;
        uint8_t ch;
        bool extended;
        uint8_t scan_code;
    };
    TestPc pc;
    const Case cases[] = {{"F1", 0, true, 59}, {"a", 97, false, 30}, {"Enter", 13, false, 28},
                          {"Ctrl-H", 8, false, 35}, {"Left", 0, true, 75}};
    for (const Case& c : cases) pc.Keys({c.name});

    KeyPoll key;
    for (const Case& c : cases) {
        ASSERT_TRUE(toolkit::PollKey(key)) << c.name;
        EXPECT_EQ(key.Ch, c.ch) << c.name;
        EXPECT_EQ(key.Extended, c.extended) << c.name;
        EXPECT_EQ(key.ScanCode, c.scan_code) << c.name;
    }
    EXPECT_FALSE(toolkit::PollKey(key));
    EXPECT_EQ(key.Ch, 0);  // Left, the last key read
}

TEST(PollKey, LockBitsComeThroughAsTheBiosGivesThem) {
    TestPc pc;
    pc.Pc().Keys().SetShiftFlags(kNumLock | kCapsLock | kLeftShift);
    pc.Keys({"a"});
    KeyPoll key;
    ASSERT_TRUE(toolkit::PollKey(key));
    EXPECT_EQ(key.ShiftFlags, kNumLock | kCapsLock | kLeftShift);
    EXPECT_EQ(key.ShiftFlags & 0x0F, kLeftShift);
}

TEST(PollKey, DoesNotSeeTheConsolesKeptBackScanCode) {
    TestPc pc;
    pc.Keys({"F2"});
    EXPECT_EQ(console::ReadKeyChar(), 0);  // the scan code 60 is now kept back
    KeyPoll key;
    EXPECT_FALSE(toolkit::PollKey(key));
    EXPECT_EQ(console::ReadKeyChar(), 60);
}

struct CursorCase {
    const char* preset;
    uint8_t start_line;
    uint8_t end_line;
};

// CGA and EGA on a colour monitor have the short cell; every other kind,
// monochrome or not, gets lines 12..13.
constexpr CursorCase kCursorCases[] = {
    {"cga", 6, 7},       {"ega", 6, 7},        {"vga", 12, 13},  {"vga-mono", 12, 13}, {"mcga", 12, 13},
    {"mcga-mono", 12, 13}, {"ega-mono", 12, 13}, {"mda", 12, 13}, {"none", 12, 13},
};

TEST(Cursor, OnChoosesTheShapeForTheAdapterAndOffHidesIt) {
    for (const CursorCase& c : kCursorCases) {
        TestPc pc(*console::AdapterPreset(c.preset));
        toolkit::CursorOff();
        EXPECT_FALSE(pc.Screen().cursor_visible) << c.preset;
        EXPECT_EQ(pc.Screen().cursor_start, 0x20) << c.preset;
        EXPECT_EQ(pc.Screen().cursor_end, 0x00) << c.preset;

        // Back from hidden without knowing the shape it had.
        toolkit::CursorOn();
        EXPECT_TRUE(pc.Screen().cursor_visible) << c.preset;
        EXPECT_EQ(pc.Screen().cursor_start, c.start_line) << c.preset;
        EXPECT_EQ(pc.Screen().cursor_end, c.end_line) << c.preset;
    }
}

}  // namespace
