#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using app::ParseCommandLine;

TEST(ParseCommandLine, TakesThePlatformOptionsAwayFromTheProgramsWords) {
    auto parsed = ParseCommandLine({"--frontend=terminal", "M", "--adapter=mda", "--mute", "--", "--x", "y"});
    ASSERT_TRUE(parsed.command_line) << parsed.error;
    const auto& line = *parsed.command_line;
    EXPECT_EQ(line.frontend, app::Frontend::Terminal);
    EXPECT_EQ(line.adapter_name, "mda");
    EXPECT_EQ(line.adapter.display, console::DisplayKind::Monochrome);
    EXPECT_TRUE(line.mute);
    EXPECT_EQ(line.program_arguments, (std::vector<std::string>{"M", "--x", "y"}));
}

TEST(ParseCommandLine, ReadsTheClockAndTheDisplay) {
    auto parsed = ParseCommandLine({"--clock=23:59:59.99", "--display=1", "--fullscreen"});
    ASSERT_TRUE(parsed.command_line) << parsed.error;
    using namespace std::chrono;
    EXPECT_EQ(*parsed.command_line->clock, hours(23) + minutes(59) + seconds(59) + milliseconds(990));
    EXPECT_EQ(parsed.command_line->display, 1);
    EXPECT_TRUE(parsed.command_line->fullscreen);
}

TEST(ParseCommandLine, TakesMinusHAsHelpBeforeALoneDoubleDash) {
    auto help = ParseCommandLine({"M", "-h"});
    ASSERT_TRUE(help.command_line) << help.error;
    EXPECT_TRUE(help.command_line->help);
    EXPECT_EQ(help.command_line->program_arguments, (std::vector<std::string>{"M"}));

    auto word = ParseCommandLine({"--", "-h"});
    ASSERT_TRUE(word.command_line) << word.error;
    EXPECT_FALSE(word.command_line->help);
    EXPECT_EQ(word.command_line->program_arguments, (std::vector<std::string>{"-h"}));
}

TEST(ParseCommandLine, ServeTakesANumericAddressAndPort) {
    struct Case {
        std::string word;
        bool good;
        std::string address;
        int port;
    };
    const Case cases[] = {
        {"--serve", true, "127.0.0.1", 8025},
        {"--serve=0.0.0.0:8080", true, "0.0.0.0", 8080},
        {"--serve=127.0.0.1:0", true, "127.0.0.1", 0},
        {"--serve=[::1]:8025", true, "::1", 8025},
        {"--serve=[::]:65535", true, "::", 65535},
        {"--serve=", false, "", 0},
        {"--serve=8080", false, "", 0},
        {"--serve=localhost:8080", false, "", 0},
        {"--serve=127.0.0.1:", false, "", 0},
        {"--serve=127.0.0.1:65536", false, "", 0},
        {"--serve=127.0.0.1:-1", false, "", 0},
        {"--serve=::1:8025", false, "", 0},
        {"--serve=256.0.0.1:80", false, "", 0},
        {"--serve=127.0.0.1:80;rm", false, "", 0},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine({c.word});
        ASSERT_EQ(parsed.command_line.has_value(), c.good) << c.word << ": " << parsed.error;
        if (!c.good) {
            EXPECT_EQ(parsed.error, "scoreboard: bad option '" + c.word +
                                        "': --serve takes a numeric address and a port, as --serve=0.0.0.0:8025 or "
                                        "--serve=[::1]:8025");
            continue;
        }
        ASSERT_TRUE(parsed.command_line->serve) << c.word;
        EXPECT_EQ(parsed.command_line->serve->address, c.address) << c.word;
        EXPECT_EQ(parsed.command_line->serve->port, c.port) << c.word;
    }
    EXPECT_FALSE(ParseCommandLine({}).command_line->serve);
}

TEST(ParseCommandLine, NamesABadOptionAndTheAcceptedValues) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    const Case cases[] = {
        {{"--frontend=tv"}, "scoreboard: bad option '--frontend=tv': --frontend takes auto, window, terminal or headless"},
        {{"--adapter=herc"},
         "scoreboard: bad option '--adapter=herc': --adapter takes vga, vga-mono, mcga, mcga-mono, ega, ega-mono, cga, mda, none"},
        {{"--adapter"},
         "scoreboard: bad option '--adapter': --adapter takes vga, vga-mono, mcga, mcga-mono, ega, ega-mono, cga, mda, none"},
        {{"--clock=25:00:00.00"},
         "scoreboard: bad option '--clock=25:00:00.00': --clock takes a time of day HH:MM:SS.hh, as --clock=12:00:00.00"},
        {{"--clock=12:00"}, "scoreboard: bad option '--clock=12:00': --clock takes a time of day HH:MM:SS.hh, as --clock=12:00:00.00"},
        {{"--display=-1"}, "scoreboard: bad option '--display=-1': --display takes a screen number 0..63, as --display=N"},
        {{"--mute=yes"}, "scoreboard: bad option '--mute=yes': --mute takes no value"},
        {{"--colour"},
         "scoreboard: unknown option '--colour': the options are --frontend=, --adapter=, --fullscreen, --display=, --audience, --mute, "
         "--serve, --clock=, --help, --version and --"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.words);
        EXPECT_FALSE(parsed.command_line) << c.words[0];
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(ParseCommandLine, ShowsTheBytesOfABadOptionThatATerminalWouldObey) {
    struct Case {
        std::string word;
        std::string shown;
    };
    const Case cases[] = {
        {"--x\n", "--x\\x0a"},
        {"--x\x1b[2J", "--x\\x1b[2J"},
        {"--x\x7f", "--x\\x7f"},
        {"--x\\n", "--x\\\\n"},
        {"--équipe", "--équipe"},                  // UTF-8 stands as it is
        {"--x\xc2\x9b" "2J", "--x\\xc2\\x9b2J"},  // C1 CSI, obeyed by some terminals
        {"--x\xff\xc3", "--x\\xff\\xc3"},          // not UTF-8, and cut short
        {"--x\xc0\xaf", "--x\\xc0\\xaf"},          // overlong
        {"--x\xed\xa0\x80", "--x\\xed\\xa0\\x80"}, // a surrogate
        {std::string("--x\0y", 5), "--x\\x00y"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine({c.word});
        ASSERT_FALSE(parsed.command_line);
        EXPECT_EQ(parsed.error, "scoreboard: unknown option '" + c.shown +
                                    "': the options are --frontend=, --adapter=, --fullscreen, --display=, --audience, --mute, "
                                    "--serve, --clock=, --help, --version and --");
    }
    EXPECT_EQ(ParseCommandLine({"--frontend=\ttv"}).error,
              "scoreboard: bad option '--frontend=\\x09tv': --frontend takes auto, window, terminal or headless");
}

}  // namespace
