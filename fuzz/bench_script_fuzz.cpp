// Any bytes as a bench script: the reader and the line parser must give a
// command or an error for every line, never crash, hang or grow without end.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "hosts/headless/bench_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    hosts::BenchScriptReader reader(in);
    std::string line;
    bool too_long = false;
    while (reader.NextLine(line, too_long)) {
        if (line.size() > hosts::kLongestLine) __builtin_trap();
        hosts::BenchParse parse = hosts::ParseBenchLine(line);
        if (!parse.command && parse.error.empty()) __builtin_trap();
    }
    return 0;
}
