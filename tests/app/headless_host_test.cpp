#include "hosts/headless/headless_host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace {

using hosts::HeadlessHost;

// Runs the script through the host's command loop until the script ends,
// as the program's waits would; gives the bench's exit code.
int RunScript(HeadlessHost& bench) {
    try {
        for (;;) bench.WaitForInput(std::chrono::hours(1000));
    } catch (const console::ProgramTermination& termination) {
        return termination.exit_code;
    }
}

TEST(HeadlessHost, KeepsABoundedSoundLogAndCountsWhatItDropped) {
    std::istringstream script("sound\nsound\n");
    std::ostringstream out, err;
    HeadlessHost bench(script, out, err, std::chrono::hours(12));
    const size_t sent = HeadlessHost::kLongestSoundLog + 25;
    for (size_t i = 0; i < sent; ++i) {
        bench.Speaker({std::chrono::milliseconds(i), i % 2 == 0, 1000, 1193});
    }
    EXPECT_EQ(RunScript(bench), HeadlessHost::kScriptEndedExitCode);
    const std::string answer = out.str();
    // The first changes are kept; the count of the rest ends the answer, and
    // the next answer starts afresh.
    EXPECT_EQ(answer.substr(0, 29), "0.000 on 1000\n1.000 off\n2.000");
    EXPECT_NE(answer.find("\n99999.000 off\ndropped 25\nend\nend\n"), std::string::npos);
    EXPECT_EQ(answer.find("100000.000"), std::string::npos);
}

// A stream buffer that fails every write, as a full disk or a closed pipe does.
class FailingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

// Answers that cannot be written are said once on standard error and end
// the bench with 2, whether the script runs out or the program ends first;
// a later flush fails again, silently.
TEST(HeadlessHost, ReportsLostAnswersOnceAndEndsWithTwo) {
    struct Case {
        const char* name;
        const char* script;
        int (*end)(HeadlessHost& bench);
    };
    const Case cases[] = {
        {"when the script runs out", "time\ntime\nscreen\ntime\n",
         [](HeadlessHost& bench) {
             const int exit_code = RunScript(bench);
             EXPECT_TRUE(bench.ScriptDone());
             return exit_code;
         }},
        {"when the program has ended", "time\nscreen\n", [](HeadlessHost& bench) { return bench.Finish(0); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::istringstream script(test.script);
        FailingBuffer failing;
        std::ostream out(&failing);
        std::ostringstream err;
        HeadlessHost bench(script, out, err, std::chrono::hours(12));
        EXPECT_EQ(test.end(bench), 2);
        EXPECT_EQ(err.str(), "scoreboard: cannot write the answers\n");
        EXPECT_FALSE(bench.FlushAnswers());
        EXPECT_EQ(err.str(), "scoreboard: cannot write the answers\n");
    }
}

}  // namespace
