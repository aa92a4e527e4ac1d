#include "app/window_program.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace app {

namespace {

// The program `relative` from the folder this program's own file is in.
std::string BesideThisProgram(const char* relative) {
    std::array<char, PATH_MAX> self{};
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return {};
    std::string path(self.data(), static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + relative;
}

}  // namespace

std::string WindowProgramPath() { return BesideThisProgram(SCOREBOARD_WINDOW_PROGRAM); }

std::string StartWindowProgram(char** argv) {
    const std::string path = WindowProgramPath();
    if (path.empty()) return std::string("cannot find the window program: ") + std::strerror(errno);
    execv(path.c_str(), argv);
    return "cannot start the window program " + path + ": " + std::strerror(errno);
}

void StartTerminalProgram(int argc, char** argv) {
    const std::string path = BesideThisProgram(SCOREBOARD_TERMINAL_PROGRAM);
    if (path.empty()) return;
    // The last --frontend given counts; after a lone -- every word is the
    // program's own.
    std::vector<char*> arguments(argv, argv + argc);
    auto end_of_options = arguments.begin() + 1;
    while (end_of_options != arguments.end() && std::strcmp(*end_of_options, "--") != 0) ++end_of_options;
    static char terminal[] = "--frontend=terminal";
    arguments.insert(end_of_options, terminal);
    arguments.push_back(nullptr);
    execv(path.c_str(), arguments.data());
}

}  // namespace app
