// The program's main: the terminal and the headless bench run here; a
// window is handed to the window program, so that SDL and the libraries it
// brings never load into a terminal's scoreboard.

#include <memory>
#include <string>

#include "app/scoreboard_main.h"
#include "app/window_program.h"

int main(int argc, char** argv) {
    app::Started started = app::ReadCommandLine(argc, argv);
    if (started.exit_code) return *started.exit_code;
    std::string no_window_program;
    // Before anything starts (the live server's socket, the speaker), so the
    // window program starts as this one would have.
    if (app::TriesTheWindow(started.command_line)) no_window_program = app::StartWindowProgram(argv);
    return app::RunFrontEnd(started.command_line,
                              [&](const hosts::HostOptions&, std::string& why_not) -> std::unique_ptr<console::Host> {
                                  why_not = no_window_program;
                                  return nullptr;
                              });
}
