// The window program's main: every host, the window among them; started by
// `scoreboard` in its place when a window is wanted.

#include <unistd.h>

#include <cstdlib>

#include "app/scoreboard_main.h"
#include "app/window_program.h"
#include "hosts/window/window_host.h"
#include "hosts/window/window_manager.h"

int main(int argc, char** argv) {
    app::Started started = app::ReadCommandLine(argc, argv);
    if (started.exit_code) return *started.exit_code;
    // By default a display that no server answers (one left from a session
    // that has ended) gives the terminal, in `scoreboard` itself: it carries
    // no SDL. Decided before anything starts, as `scoreboard` decides.
    if (started.command_line.frontend == app::Frontend::Auto && isatty(STDIN_FILENO) &&
        !hosts::NamedDisplayAnswers()) {
        app::StartTerminalProgram(argc, argv);
    }
    // The desktop knows the program as scoreboard (its desktop entry, its
    // icon); SDL would name the window's class after this file. Set before
    // any thread starts; a user's own choice stands.
    setenv("SDL_VIDEO_X11_WMCLASS", "scoreboard", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "scoreboard", 0);
    return app::RunFrontEnd(started.command_line, &hosts::CreateWindowHost);
}
