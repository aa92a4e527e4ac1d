// Random operator sessions through the whole program on the bench: keys of
// every kind (bursts that overflow the BIOS buffer included), typed names,
// Shift, Ctrl and Alt held and let go, waits from nothing to ten minutes, and
// every query. Each session must end with one of the bench's own exit codes
// and nothing on stderr; under the sanitizers any fault stops the run.
//
//   random_sessions [SESSIONS [STEPS [SEED]]]
//
// A failing session is written to random_session_failure.bench, ready to
// run with `scoreboard --frontend=headless` and to keep as a bench script.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_on_pc.h"

namespace {

class SessionWriter {
public:
    explicit SessionWriter(uint64_t seed) : random_(seed) {}

    std::string Session(int steps) {
        std::string script;
        for (int step = 0; step < steps; ++step) script += Step() + "\n";
        return script;
    }

private:
    int Below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random_); }
    bool OneIn(int chances) { return Below(chances) == 0; }

    std::string Key() {
        static const std::vector<std::string> kNamed = {
            "Enter", "Esc", "Space", "Backspace", "Tab", "Up", "Down", "Left", "Right", "Home", "End",
            "PgUp", "PgDn", "Ins", "Del", "+", "-", "*", "=", ";", "1", "5", "9", "0",
        };
        // Ctrl-Q ends the program and Ctrl-Break stops it: now and then only.
        if (OneIn(3000)) return "Ctrl-Q";
        if (OneIn(6000)) return "Ctrl-Break";
        switch (Below(8)) {
        case 0: return kNamed[static_cast<size_t>(Below(static_cast<int>(kNamed.size())))];
        // Appended, as GCC 12 warns falsely (-Wrestrict) on "literal" + string.
        case 1: return std::string("F").append(std::to_string(1 + Below(12)));
        case 2: {
            static const char* const kModifiers[] = {"Shift-", "Ctrl-", "Alt-"};
            return std::string(kModifiers[Below(3)]) + "F" + std::to_string(1 + Below(12));
        }
        case 3: {
            char letter = static_cast<char>('A' + Below(26));
            if (letter == 'Q') letter = 'R';
            return std::string(OneIn(2) ? "Ctrl-" : "Alt-") + letter;
        }
        case 4: return "raw:" + std::to_string(Below(256)) + ":" + std::to_string(Below(256));
        default: {
            // The letters that are the board's commands come most often.
            static const char kLetters[] = "bBsSpPhHvVnNcCtTxXmMaAzZ";
            return std::string(1, kLetters[Below(static_cast<int>(sizeof kLetters) - 1)]);
        }
        }
    }

    std::string Step() {
        const int roll = Below(100);
        if (roll < 36) {
            // Now and then a burst longer than the BIOS buffer holds.
            const int count = OneIn(10) ? 1 + Below(40) : 1;
            std::string line = "key";
            for (int i = 0; i < count; ++i) line.append(" ").append(Key());
            return line;
        }
        if (roll < 42) {
            std::string line = "type ";
            const int length = OneIn(8) ? Below(300) : Below(20);
            for (int i = 0; i < length; ++i) line += static_cast<char>(' ' + Below(95));
            return line;
        }
        if (roll < 52) {
            static const char* const kBits[] = {"lshift", "rshift", "ctrl", "alt",
                                                "scrolllock", "numlock", "capslock", "insert"};
            std::string line = OneIn(2) ? "hold" : "release";
            const int count = 1 + Below(3);
            for (int i = 0; i < count; ++i) line += std::string(" ") + kBits[Below(OneIn(3) ? 8 : 4)];
            return line;
        }
        if (roll < 84) {
            int64_t ms = Below(300);
            if (OneIn(6)) ms = Below(3000);
            if (OneIn(40)) ms = 19'000 + Below(3000);  // across the buzzer's end
            if (OneIn(400)) ms = 600'000;              // ten minutes of a running clock
            return "wait " + std::to_string(ms);
        }
        static const char* const kQueries[] = {"screen", "attrs", "cursor", "sound", "time"};
        if (OneIn(6)) return "cell " + std::to_string(1 + Below(80)) + " " + std::to_string(1 + Below(25));
        return kQueries[Below(5)];
    }

    std::mt19937_64 random_;
};

}  // namespace

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::stoi(argv[1]) : 100;
    const int steps = argc > 2 ? std::stoi(argv[2]) : 1000;
    const uint64_t seed = argc > 3 ? std::stoull(argv[3]) : 14;

    static const char* const kAdapters[] = {"vga", "vga-mono", "mcga", "ega", "ega-mono", "cga", "mda", "none"};
    for (int session = 0; session < sessions; ++session) {
        SessionWriter writer(seed * 1'000'003 + static_cast<uint64_t>(session));
        const std::string script = writer.Session(steps);
        std::vector<std::string> words{"--frontend=headless",
                                       std::string("--adapter=") + kAdapters[session % 8]};
        if (session % 5 == 4) words.emplace_back("M");
        app::ParsedCommandLine parsed = app::ParseCommandLine(words);
        std::istringstream in(script);
        std::ostringstream out, err;
        const int exit_code = app::RunHeadless(*parsed.command_line, in, out, err);
        if ((exit_code != 0 && exit_code != 3 && exit_code != 130) || !err.str().empty()) {
            std::ofstream failure("random_session_failure.bench");
            std::string args;
            for (size_t i = 1; i < words.size(); ++i) args += (i > 1 ? " " : "") + words[i];
            failure << "# args: " << args << "\n" << script;
            std::fprintf(stderr, "session %d (seed %llu): exit %d, stderr: %s; written to random_session_failure.bench\n",
                         session, static_cast<unsigned long long>(seed), exit_code, err.str().c_str());
            return 1;
        }
    }
    std::printf("%d sessions of %d steps: all ended cleanly\n", sessions, steps);
    return 0;
}
