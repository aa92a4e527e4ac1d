#include "toolkit/adapter.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "test_pc.h"

namespace {

using console::AdapterConfig;
using toolkit::AdapterKind;
using toolkit::ColorRole;
using toolkit_test::TestPc;

AdapterConfig WithDisplayCombination(uint8_t code) {
    AdapterConfig config;
    config.display_combination = true;
    config.display_combination_code = code;
    return config;
}

// Neither the display combination nor the EGA information service.
AdapterConfig WithEquipmentOnly(uint8_t initial_mode) {
    AdapterConfig config;
    config.display_combination = false;
    config.ega_information = false;
    config.equipment_video_mode = initial_mode;
    return config;
}

struct CombinationCase {
    uint8_t code;
    toolkit::AdapterKind kind;
};

// The kind numbers do not follow the BIOS codes; every listed code and a few
// unlisted ones, which are taken for a CGA.
constexpr CombinationCase kCombinationCases[] = {
    {0x00, AdapterKind::None},     {0x01, AdapterKind::Mda},       {0x02, AdapterKind::Cga},
    {0x03, AdapterKind::Cga},      {0x04, AdapterKind::EgaColor},  {0x05, AdapterKind::EgaMono},
    {0x06, AdapterKind::Cga},      {0x07, AdapterKind::VgaMono},   {0x08, AdapterKind::VgaColor},
    {0x09, AdapterKind::Cga},      {0x0A, AdapterKind::McgaColor}, {0x0B, AdapterKind::McgaMono},
    {0x0C, AdapterKind::McgaColor}, {0x0D, AdapterKind::Cga},      {0xFF, AdapterKind::Cga},
};

TEST(DetectAdapter, FollowsTheDisplayCombinationCode) {
    for (const CombinationCase& c : kCombinationCases) {
        AdapterConfig config = WithDisplayCombination(c.code);
        // The other answers point elsewhere, so only the first question counts.
        config.ega_monitor = 1;
        config.equipment_video_mode = 3;
        TestPc pc(config);
        EXPECT_EQ(toolkit::DetectAdapter(), c.kind) << "display combination code " << int{c.code};
    }
}

TEST(DetectAdapter, WithoutDisplayCombinationAsksTheEgaBios) {
    struct Case {
        uint8_t monitor;
        toolkit::AdapterKind kind;
    };
    for (const Case c :
         {Case{0, AdapterKind::EgaColor}, Case{1, AdapterKind::EgaMono}, Case{2, AdapterKind::EgaMono}}) {
        AdapterConfig config = WithEquipmentOnly(3);
        config.ega_information = true;
        config.ega_monitor = c.monitor;
        TestPc pc(config);
        EXPECT_EQ(toolkit::DetectAdapter(), c.kind) << "EGA monitor " << int{c.monitor};
    }
}

TEST(DetectAdapter, WithNeitherServiceReadsTheEquipmentBits) {
    struct Case {
        uint8_t initial_mode;
        toolkit::AdapterKind kind;
    };
    // Only 11b (80x25 monochrome) means monochrome; 00b is taken for colour.
    for (const Case c : {Case{0, AdapterKind::Cga}, Case{1, AdapterKind::Cga}, Case{2, AdapterKind::Cga},
                         Case{3, AdapterKind::Mda}}) {
        TestPc pc(WithEquipmentOnly(c.initial_mode));
        EXPECT_EQ(toolkit::DetectAdapter(), c.kind) << "equipment video bits " << int{c.initial_mode};
    }
}

TEST(InitVideo, ColourKindsGetTheColourScreenAndModeThree) {
    struct Case {
        const char* preset;
        bool color;
    };
    for (const Case c : {Case{"vga", true}, Case{"mcga", true}, Case{"ega", true}, Case{"cga", true},
                         Case{"vga-mono", false}, Case{"mcga-mono", false}, Case{"ega-mono", false},
                         Case{"mda", false}, Case{"none", false}}) {
        TestPc pc(*console::AdapterPreset(c.preset));
        toolkit::ColorRoleTable = toolkit::StandardColorRoles();
        toolkit::InitVideo();
        EXPECT_EQ(toolkit::ColorMode, c.color) << c.preset;
        EXPECT_EQ(toolkit::VideoSegment, c.color ? console::kColorSegment : console::kMonochromeSegment) << c.preset;
        console::Registers mode;
        mode.ax = 0x0F00;
        console::CallBios(0x10, mode);
        EXPECT_EQ(mode.AL(), c.color ? 3 : 2) << c.preset;
    }
}

TEST(InitVideo, SettingTheModeClearsTheScreenAndResetsTheAttribute) {
    TestPc pc;
    console::WriteText("left over");
    console::TextAttribute() = 0x4E;
    toolkit::InitVideo();
    EXPECT_EQ(pc.Text(1, 1, 9), std::string(9, ' '));
    EXPECT_EQ(console::TextAttribute(), pc.Pc().Crt().start_attribute);
}

struct RoleCase {
    toolkit::ColorRole role;
    uint8_t color_attribute;
    uint8_t mono_attribute;
};

constexpr RoleCase kRoleCases[] = {
    {ColorRole::InputField, 0x70, 0x70}, {ColorRole::RedOnWhite, 0x74, 0x70}, {ColorRole::Board, 0x0F, 0x0F},
    {ColorRole::VisitorScore, 0x0C, 0x0F}, {ColorRole::HomeScore, 0x0A, 0x07}, {ColorRole::Dialog, 0x17, 0x07},
    {ColorRole::GreyOnRed, 0x47, 0x70}, {ColorRole::Prompt, 0x07, 0x07}, {ColorRole::Notice, 0x20, 0x70},
    {ColorRole::HelpSheet, 0x4F, 0x70}, {ColorRole::PeriodMarker, 0x0E, 0x07},
};

TEST(SetColorRole, RendersEveryRoleInColourAndMonochrome) {
    TestPc pc;
    for (const RoleCase& c : kRoleCases) {
        // Blink and stray bits set beforehand: colour clears blink, monochrome
        // replaces the whole byte.
        toolkit_test::UseStandardRoles(true);
        console::TextAttribute() = 0xFF;
        toolkit::SetColorRole(c.role);
        EXPECT_EQ(console::TextAttribute(), c.color_attribute) << "colour role " << static_cast<int>(c.role);

        toolkit_test::UseStandardRoles(false);
        console::TextAttribute() = 0xFF;
        toolkit::SetColorRole(c.role);
        EXPECT_EQ(console::TextAttribute(), c.mono_attribute) << "monochrome role " << static_cast<int>(c.role);
    }
}

TEST(SetColorRole, RoleOutsideTheTableLeavesTheAttribute) {
    TestPc pc;
    for (bool color_mode : {true, false}) {
        toolkit_test::UseStandardRoles(color_mode);
        for (ColorRole role : {ColorRole{-1}, ColorRole{11}, ColorRole{255}}) {
            console::TextAttribute() = 0x5A;
            toolkit::SetColorRole(role);
            EXPECT_EQ(console::TextAttribute(), 0x5A) << "role " << static_cast<int>(role) << " colour " << color_mode;
        }
    }
}

TEST(SetColorRole, MonochromeArgumentOnAColourAdapterKeepsTheColourScreen) {
    TestPc pc(*console::AdapterPreset("cga"));
    toolkit::ColorRoleTable = toolkit::StandardColorRoles();
    toolkit::InitVideo();
    toolkit::ColorMode = false;  // as the "M" argument does
    EXPECT_EQ(toolkit::VideoSegment, console::kColorSegment);
    toolkit::SetColorRole(ColorRole::VisitorScore);
    EXPECT_EQ(console::TextAttribute(), 0x0F);
    toolkit::SetColorRole(ColorRole::Notice);
    EXPECT_EQ(console::TextAttribute(), 0x70);
}

TEST(PickColor, ChangesOnlyTheForegroundForTheMode) {
    TestPc pc;
    toolkit::ColorMode = true;
    console::TextAttribute() = 0x9F;
    toolkit::PickColor(4, 7);
    EXPECT_EQ(console::TextAttribute(), 0x14);  // background kept, blink cleared
    toolkit::ColorMode = false;
    toolkit::PickColor(4, 7);
    EXPECT_EQ(console::TextAttribute(), 0x17);
}

}  // namespace
