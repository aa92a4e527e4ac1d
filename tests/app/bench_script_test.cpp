#include "hosts/headless/bench_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace hosts;

TEST(KeyByName, GivesThePcAtCodesOfTheBenchNames) {
    struct Case {
        const char* name;
        console::Keystroke key;
    };
    const Case cases[] = {
        {"a", {97, 30}},        {"A", {65, 30}},        {"+", {43, 13}},         {";", {59, 39}},
        {"-", {45, 12}},        {"0", {48, 11}},        {"~", {126, 41}},        {"Space", {32, 57}},
        {"Enter", {13, 28}},    {"Esc", {27, 1}},       {"Backspace", {8, 14}},  {"Tab", {9, 15}},
        {"F1", {0, 59}},        {"F10", {0, 68}},       {"F11", {0, 133}},       {"F12", {0, 134}},
        {"Shift-F1", {0, 84}},  {"Ctrl-F1", {0, 94}},   {"Alt-F1", {0, 104}},    {"Alt-F12", {0, 140}},
        {"Up", {0, 72}},        {"Down", {0, 80}},      {"Left", {0, 75}},       {"Right", {0, 77}},
        {"Home", {0, 71}},      {"End", {0, 79}},       {"PgUp", {0, 73}},       {"PgDn", {0, 81}},
        {"Ins", {0, 82}},       {"Del", {0, 83}},       {"Ctrl-A", {1, 30}},     {"Ctrl-H", {8, 35}},
        {"Ctrl-M", {13, 50}},   {"Ctrl-Q", {17, 16}},   {"Ctrl-Z", {26, 44}},    {"Alt-A", {0, 30}},
        {"Alt-Z", {0, 44}},     {"raw:0:59", {0, 59}},  {"raw:255:255", {255, 255}},
    };
    for (const Case& c : cases) {
        auto key = KeyByName(c.name);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->ch, c.key.ch) << c.name;
        EXPECT_EQ(key->scan, c.key.scan) << c.name;
    }
}

TEST(KeyByName, RefusesWhatItDoesNotKnow) {
    for (const char* name : {"", "F0", "F13", "Ctrl-", "Ctrl-1", "Shift-A", "raw:256:1", "raw:1", "raw:a:b",
                             "enter", "Ctrl-Break", "\xC3\xA9", "F99999999999"}) {
        EXPECT_FALSE(KeyByName(name)) << name;
    }
}

TEST(ParseBenchLine, ReadsEveryCommand) {
    auto keys = ParseBenchLine("key Enter F1 a Ctrl-Break raw:0:59");
    ASSERT_TRUE(keys.command);
    const auto& list = std::get<BenchKeys>(*keys.command).keys;
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(*list[0], (console::Keystroke{13, 28}));
    EXPECT_FALSE(list[3]);  // Ctrl-Break
    auto typed = ParseBenchLine("type Go Team!");
    ASSERT_TRUE(typed.command);
    EXPECT_EQ(std::get<BenchKeys>(*typed.command).keys.size(), 8u);
    auto hold = ParseBenchLine("hold lshift ctrl");
    ASSERT_TRUE(hold.command);
    EXPECT_EQ(std::get<BenchShift>(*hold.command).bits, 0x06);
    EXPECT_TRUE(std::get<BenchShift>(*hold.command).hold);
    EXPECT_FALSE(std::get<BenchShift>(*ParseBenchLine("release insert").command).hold);
    EXPECT_EQ(std::get<BenchWait>(*ParseBenchLine("wait 86400000").command).ms, 86'400'000);
    auto cell = std::get<BenchCell>(*ParseBenchLine("cell 80 25").command);
    EXPECT_EQ(cell.column, 80);
    EXPECT_EQ(cell.row, 25);
    EXPECT_EQ(std::get<BenchQuery>(*ParseBenchLine("  time\r").command), BenchQuery::Time);
    EXPECT_TRUE(std::holds_alternative<BenchSkip>(*ParseBenchLine("   # a comment \xff").command));
    EXPECT_TRUE(std::holds_alternative<BenchSkip>(*ParseBenchLine("").command));
}

TEST(ParseBenchLine, NamesWhatIsWrong) {
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {"jump", "unknown command 'jump'"},
        {"key", "key needs at least one key name"},
        {"key F13", "unknown key 'F13'"},
        {"hold", "hold needs at least one of lshift rshift ctrl alt scrolllock numlock capslock insert"},
        {"hold meta", "unknown shift key 'meta' (lshift rshift ctrl alt scrolllock numlock capslock insert)"},
        {"wait", "wait takes one number of milliseconds"},
        {"wait -1", "wait takes a whole number of milliseconds from 0 to 86400000"},
        {"wait 86400001", "wait takes a whole number of milliseconds from 0 to 86400000"},
        {"wait 99999999999999999999999", "wait takes a whole number of milliseconds from 0 to 86400000"},
        {"wait 1e3", "wait takes a whole number of milliseconds from 0 to 86400000"},
        {"cell 81 1", "cell takes a column 1..80 and a row 1..25"},
        {"cell 1", "cell takes a column and a row"},
        {"screen now", "screen takes no arguments"},
        {std::string("key a\0b", 7), "a NUL byte"},
        {"type caf\xc3\xa9", "a byte that is not printable ASCII"},
        {"type a\x7f", "a byte that is not printable ASCII"},
        {"type a\tb", "type takes printable ASCII only"},
    };
    for (const Case& c : cases) {
        BenchParse parse = ParseBenchLine(c.line);
        EXPECT_FALSE(parse.command) << c.line;
        EXPECT_EQ(parse.error, c.error) << c.line;
    }
}

TEST(BenchScriptReader, CutsOverlongLinesAndCountsLines) {
    std::string script = "key a\n" + std::string(kLongestLine + 10, 'x') + "\nscreen";
    std::istringstream in(script);
    BenchScriptReader reader(in);
    std::string line;
    bool too_long = false;
    ASSERT_TRUE(reader.NextLine(line, too_long));
    EXPECT_EQ(line, "key a");
    ASSERT_TRUE(reader.NextLine(line, too_long));
    EXPECT_TRUE(too_long);
    EXPECT_EQ(line.size(), kLongestLine);
    ASSERT_TRUE(reader.NextLine(line, too_long));
    EXPECT_FALSE(too_long);
    EXPECT_EQ(line, "screen");
    EXPECT_EQ(reader.LineNumber(), 3);
    EXPECT_FALSE(reader.NextLine(line, too_long));
}

TEST(BenchScriptReader, SaysWhyAScriptCannotBeRead) {
    // A file buffer over a directory fails its first read, as std::cin does
    // when standard input is a directory.
    std::ifstream directory;
    directory.open(".", std::ios::binary);
    ASSERT_TRUE(directory.is_open());
    BenchScriptReader reader(directory);
    std::string line;
    bool too_long = false;
    EXPECT_FALSE(reader.NextLine(line, too_long));
    EXPECT_EQ(reader.ReadError(), "Is a directory");
    EXPECT_FALSE(reader.NextLine(line, too_long));
}

}  // namespace
