#include "app/window_program.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace app {

std::string WindowProgramPath() {
    std::array<char, PATH_MAX> self{};
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return {};
    std::string path(self.data(), static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + SCOREBOARD_WINDOW_PROGRAM;
}

std::string StartWindowProgram(char** argv) {
    const std::string path = WindowProgramPath();
    if (path.empty()) return std::string("cannot find the window program: ") + std::strerror(errno);
    execv(path.c_str(), argv);
    return "cannot start the window program " + path + ": " + std::strerror(errno);
}

}  // namespace app
