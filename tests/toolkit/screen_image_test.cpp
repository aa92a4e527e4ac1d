#include "toolkit/screen_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.h"
#include "test_pc.h"

namespace {

using console::FarPointer;
using console::VideoAccess;
using toolkit::ScreenImage;
using toolkit_test::TestPc;

constexpr FarPointer kColorScreen{console::kColorSegment, 0, nullptr};

std::vector<uint8_t> ShownBytes(const TestPc& pc) {
    const console::TextScreen screen = pc.Screen();
    return {screen.cells, screen.cells + console::TextScreen::kBytes};
}

// A machine with the adapter set up as the program does at start-up.
struct Display {
    explicit Display(const char* preset, bool mono_argument = false) : pc(*console::AdapterPreset(preset)) {
        toolkit_test::UseStandardRoles(true);
        toolkit::InitVideo();
        if (mono_argument) toolkit::ColorMode = false;
    }
    TestPc pc;
};

// How a copy touched the colour screen, as the trace shows it.
struct TraceSummary {
    size_t reads = 0;
    size_t writes = 0;
    bool all_safe = true;
    bool all_masked = true;
    bool any_masked = false;
};

TraceSummary Summarize(const std::vector<VideoAccess>& trace) {
    TraceSummary summary;
    for (const VideoAccess& access : trace) {
        (access.write ? summary.writes : summary.reads) += 1;
        summary.all_safe = summary.all_safe && access.safe;
        summary.all_masked = summary.all_masked && access.interrupts_masked;
        summary.any_masked = summary.any_masked || access.interrupts_masked;
    }
    return summary;
}

enum class Loop { SnowFreeSave, SnowFreeRestore, PlainOnColourScreen, PlainOffColourScreen };

struct LoopCase {
    const char* preset;
    bool mono_argument;
    Loop save;
    Loop restore;
};

// A CGA (no EGA-class BIOS) gets the snow-free loops on B800h, also with
// monochrome attributes; EGA and VGA copy plainly; the monochrome screen at
// B000h is never traced and always copied plainly.
constexpr LoopCase kLoopCases[] = {
    {"cga", false, Loop::SnowFreeSave, Loop::SnowFreeRestore},
    {"cga", true, Loop::SnowFreeSave, Loop::SnowFreeRestore},
    {"ega", false, Loop::PlainOnColourScreen, Loop::PlainOnColourScreen},
    {"vga", false, Loop::PlainOnColourScreen, Loop::PlainOnColourScreen},
    {"mcga", false, Loop::PlainOnColourScreen, Loop::PlainOnColourScreen},
    {"mda", false, Loop::PlainOffColourScreen, Loop::PlainOffColourScreen},
    {"ega-mono", false, Loop::PlainOffColourScreen, Loop::PlainOffColourScreen},
    {"vga-mono", false, Loop::PlainOffColourScreen, Loop::PlainOffColourScreen},
};

void ExpectLoop(const TraceSummary& summary, Loop loop, bool saving, const std::string& what) {
    switch (loop) {
    case Loop::SnowFreeSave:
    case Loop::SnowFreeRestore:
        // One access per cell, each in a safe moment with interrupts masked.
        EXPECT_EQ(saving ? summary.reads : summary.writes, 2000u) << what;
        EXPECT_EQ(saving ? summary.writes : summary.reads, 0u) << what;
        EXPECT_TRUE(summary.all_safe) << what;
        EXPECT_TRUE(summary.all_masked) << what;
        break;
    case Loop::PlainOnColourScreen:
        EXPECT_EQ(saving ? summary.reads : summary.writes, 4000u) << what;
        EXPECT_FALSE(summary.any_masked) << what;
        break;
    case Loop::PlainOffColourScreen:
        EXPECT_EQ(summary.reads + summary.writes, 0u) << what;
        break;
    }
}

TEST(SaveAndRestore, EachAdapterAndDirectionGetsItsLoop) {
    for (const LoopCase& c : kLoopCases) {
        const std::string what = std::string(c.preset) + (c.mono_argument ? " with M" : "");
        Display display(c.preset, c.mono_argument);
        TestPc& pc = display.pc;
        pc.FillPattern();
        const std::vector<uint8_t> before = ShownBytes(pc);
        ScreenImage image{};

        pc.Pc().TraceVideoAccesses(true);
        toolkit::SaveScreen(image);
        ExpectLoop(Summarize(pc.Pc().VideoTrace()), c.save, true, what + ", saving");
        EXPECT_TRUE(std::equal(image.begin(), image.end(), before.begin())) << what;
        EXPECT_TRUE(pc.Pc().InterruptsEnabled()) << what;

        pc.FillPattern(3);
        pc.Pc().TraceVideoAccesses(true);
        toolkit::RestoreScreen(image);
        ExpectLoop(Summarize(pc.Pc().VideoTrace()), c.restore, false, what + ", restoring");
        EXPECT_EQ(ShownBytes(pc), before) << what;
        EXPECT_TRUE(pc.Pc().InterruptsEnabled()) << what;
    }
}

TEST(CopyScreenBlock, WithinTheColourScreenWaitsBeforeTheReadAndTheWrite) {
    Display display("cga");
    TestPc& pc = display.pc;
    pc.FillPattern();
    const std::vector<uint8_t> before = ShownBytes(pc);

    pc.Pc().TraceVideoAccesses(true);
    toolkit::CopyScreenBlock(kColorScreen, FarPointer{console::kColorSegment, 2000, nullptr}, 2000);

    const std::vector<VideoAccess>& trace = pc.Pc().VideoTrace();
    ASSERT_EQ(trace.size(), 2000u);
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_EQ(trace[i].write, i % 2 == 1) << "access " << i;
        EXPECT_TRUE(trace[i].safe) << "access " << i;
        EXPECT_TRUE(trace[i].interrupts_masked) << "access " << i;
    }
    const std::vector<uint8_t> after = ShownBytes(pc);
    EXPECT_TRUE(std::equal(after.begin() + 2000, after.end(), before.begin()));
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2000, before.begin()));
}

TEST(CopyScreenBlock, GivesBackTheInterruptFlagAsItWasOnEntry) {
    for (const char* preset : {"cga", "vga", "mda"}) {
        for (bool enabled_on_entry : {true, false}) {
            Display display(preset);
            console::Machine& machine = display.pc.Pc();
            ScreenImage image{};
            if (!enabled_on_entry) machine.DisableInterrupts();
            toolkit::SaveScreen(image);
            EXPECT_EQ(machine.InterruptsEnabled(), enabled_on_entry) << preset << " saving";
            toolkit::RestoreScreen(image);
            EXPECT_EQ(machine.InterruptsEnabled(), enabled_on_entry) << preset << " restoring";
            toolkit::CopyScreenBlock(kColorScreen, FarPointer{console::kColorSegment, 2000, nullptr}, 2000);
            EXPECT_EQ(machine.InterruptsEnabled(), enabled_on_entry) << preset << " screen to screen";
        }
    }
}

TEST(CopyScreenBlock, WordLoopsMoveWholeCellsAndPlainCopyExactBytes) {
    struct Case {
        const char* preset;
        int count;
        int bytes_moved;
    };
    for (const Case c : {Case{"cga", 3, 4}, Case{"cga", 0, 0}, Case{"cga", 2, 2}, Case{"vga", 3, 3},
                         Case{"vga", 0, 0}}) {
        Display display(c.preset);
        ScreenImage image{};
        image.fill(0xAB);
        toolkit::CopyScreenBlock(toolkit::ImageAddress(image), kColorScreen, c.count);
        const std::vector<uint8_t> shown = ShownBytes(display.pc);
        for (int i = 0; i < 6; ++i) {
            const uint8_t blank_byte = i % 2 == 0 ? ' ' : 0x07;
            EXPECT_EQ(shown[static_cast<size_t>(i)], i < c.bytes_moved ? 0xAB : blank_byte)
                << c.preset << " count " << c.count << " byte " << i;
        }
    }
}

TEST(SaveAndRestore, RestoringTwiceGivesTheSameScreenAndKeepsCursorAndAttribute) {
    Display display("cga");
    TestPc& pc = display.pc;
    pc.FillPattern();
    const std::vector<uint8_t> board = ShownBytes(pc);
    console::MoveCursor(12, 7);
    console::TextAttribute() = 0x35;

    toolkit::SaveScreen(toolkit::BoardImage);
    const ScreenImage saved = toolkit::BoardImage;
    for (int round = 0; round < 2; ++round) {
        pc.FillPattern(static_cast<uint8_t>(round + 1));
        toolkit::RestoreScreen(toolkit::BoardImage);
        EXPECT_EQ(ShownBytes(pc), board) << "round " << round;
        EXPECT_EQ(toolkit::BoardImage, saved) << "round " << round;
    }
    EXPECT_EQ(console::CursorColumn(), 12);
    EXPECT_EQ(console::CursorRow(), 7);
    EXPECT_EQ(console::TextAttribute(), 0x35);
}

TEST(FillBackdrop, FillsEveryCellForTheMode) {
    struct Case {
        const char* preset;
        bool mono_argument;
        uint8_t attribute;
        uint8_t character;
        uint8_t want_attribute;
        uint8_t want_character;
    };
    const Case cases[] = {
        {"vga", false, 0x1B, 176, 0x1B, 176},
        {"cga", false, 0x1B, 176, 0x1B, 176},
        {"vga", false, 2, 219, 0x0F, 219},  // role 2's colours
        {"mda", false, 0x1B, 176, 0x0F, 177},
        {"cga", true, 0x1B, 176, 0x0F, 177},
        {"cga", true, 2, 176, 0x0F, 177},
    };
    for (const Case& c : cases) {
        Display display(c.preset, c.mono_argument);
        display.pc.FillPattern();
        toolkit::FillBackdrop(c.attribute, c.character);
        const std::vector<uint8_t> shown = ShownBytes(display.pc);
        for (size_t i = 0; i < shown.size(); i += 2) {
            ASSERT_EQ(shown[i], c.want_character) << c.preset << " cell " << i / 2;
            ASSERT_EQ(shown[i + 1], c.want_attribute) << c.preset << " cell " << i / 2;
        }
        EXPECT_EQ(toolkit::BoardImage[3998], c.want_character) << c.preset;
        EXPECT_EQ(toolkit::BoardImage[3999], c.want_attribute) << c.preset;
    }
}

}  // namespace

namespace {

// The board that the hall's views keep while a copy of the screen is out:
// known from the copies alone, whichever loop makes them.
TEST(ScreenCopies, TheHallKeepsTheScreenSavedUntilTheSameImageIsPutBack) {
    for (const char* preset : {"vga", "cga", "mda"}) {
        SCOPED_TRACE(preset);
        Display display(preset);
        display.pc.FillPattern();
        const std::vector<uint8_t> board = ShownBytes(display.pc);
        const auto hall_bytes = [&] {
            const console::TextScreen screen = display.pc.Screen();
            const console::TextScreen& hall = screen.ForHall();
            return std::vector<uint8_t>(hall.cells, hall.cells + console::TextScreen::kBytes);
        };
        EXPECT_EQ(display.pc.Screen().board_beneath, nullptr);

        toolkit::SaveScreen(toolkit::BoardImage);
        display.pc.FillPattern(1);  // a dialog over the board
        EXPECT_EQ(hall_bytes(), board);
        // A second image out and back, as the clock editor's help does,
        // leaves the hall with the first.
        toolkit::SaveScreen(toolkit::EditorImage);
        display.pc.FillPattern(2);
        toolkit::RestoreScreen(toolkit::EditorImage);
        EXPECT_EQ(hall_bytes(), board);
        // An image never saved is not the board coming back.
        toolkit::ScreenImage other{};
        toolkit::RestoreScreen(other);
        EXPECT_EQ(hall_bytes(), board);

        toolkit::RestoreScreen(toolkit::BoardImage);
        EXPECT_EQ(display.pc.Screen().board_beneath, nullptr);
        EXPECT_EQ(hall_bytes(), board);
        // After the board is back the hall follows the screen again.
        display.pc.FillPattern(3);
        EXPECT_EQ(hall_bytes(), ShownBytes(display.pc));
    }
}

TEST(ScreenCopies, ThePanelsBackdropAndPartCopiesLeaveTheHallWithTheScreen) {
    Display display("vga");
    display.pc.FillPattern();
    toolkit::FillBackdrop(0x1B, 176);  // fills the image, then restores it
    EXPECT_EQ(display.pc.Screen().board_beneath, nullptr);
    // Less than the whole screen is no save.
    toolkit::CopyScreenBlock(FarPointer{console::kColorSegment, 0, nullptr}, toolkit::ImageAddress(toolkit::BoardImage),
                             3998);
    EXPECT_EQ(display.pc.Screen().board_beneath, nullptr);
    // A write in the middle of a copy breaks it.
    console::Machine& pc = display.pc.Pc();
    for (uint32_t i = 0; i < 4000; ++i) {
        const uint8_t byte = pc.ReadByte(kColorScreen, i);
        if (i == 2000) pc.WriteByte(kColorScreen, 0, 'Z');
        pc.WriteByte(toolkit::ImageAddress(toolkit::BoardImage), i, byte);
    }
    EXPECT_EQ(display.pc.Screen().board_beneath, nullptr);
}

}  // namespace
