// Any bytes as a bench script for the whole program, in virtual time, under
// the runaway limit: the program must never crash, never run away without
// going idle, and the bench must end with one of its own exit codes.
//
// Input: a byte choosing the adapter and the M argument, then the script.
// Scripts that ask for more than an hour of virtual time in all are left
// out: they only make each run slower, not the program's paths any wider.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/run_on_pc.h"
#include "hosts/headless/bench_script.h"

namespace {

constexpr int64_t kLongestScriptMs = 3'600'000;
constexpr std::string_view kAdapters[] = {"vga", "vga-mono", "mcga", "mcga-mono", "ega",
                                          "ega-mono", "cga", "mda", "none"};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

int64_t VirtualMsAskedFor(const std::string& script) {
    std::istringstream in(script);
    hosts::BenchScriptReader reader(in);
    std::string line;
    bool too_long = false;
    int64_t total_ms = 0;
    while (reader.NextLine(line, too_long) && !too_long) {
        hosts::BenchParse parse = hosts::ParseBenchLine(line);
        if (!parse.command) break;
        if (auto* wait = std::get_if<hosts::BenchWait>(&*parse.command)) total_ms += wait->ms;
    }
    return total_ms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string script(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (VirtualMsAskedFor(script) > kLongestScriptMs) return -1;

    std::vector<std::string> words{"--frontend=headless", "--adapter=" + std::string(kAdapters[data[0] % 9])};
    if (data[0] & 0x80) words.emplace_back("M");
    app::ParsedCommandLine parsed = app::ParseCommandLine(words);
    Check(parsed.command_line.has_value());

    std::istringstream in(script);
    std::ostringstream out, err;
    const int exit_code = app::RunHeadless(*parsed.command_line, in, out, err);
    // Ctrl-Q, Ctrl-Break, the script's end or a line the bench refused.
    Check(exit_code == 0 || exit_code == 130 || exit_code == 3 || exit_code == 2);
    Check(exit_code != 2 || err.str().find('\n') + 1 == err.str().size());
    return 0;
}
