// The program's main on Windows: one executable with the window, the bench
// and the live server.
//
// It is a console program, so that from cmd or PowerShell it works as on
// Linux: the shell waits for it, its exit code is the shell's, and the
// bench reads its script from standard input and answers on standard
// output. Started from Explorer or a shortcut, Windows gives it a console
// window of its own, which the scoreboard's window lets go of at once.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "app/scoreboard_main.h"
#include "hosts/window/window_host.h"

namespace {

// True when this program is the only one on its console: Windows made the
// console for it (Explorer, a shortcut), no shell shares it.
bool ConsoleIsItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The bench's scripts and answers are bytes, as on Linux: no carriage
    // return added before a newline, none taken away.
    for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
    app::Started started = app::ReadCommandLine(argc, argv);
    if (started.exit_code) return *started.exit_code;
    if (app::TriesTheWindow(started.command_line) && ConsoleIsItsOwn()) FreeConsole();
    return app::RunFrontEnd(started.command_line, &hosts::CreateWindowHost);
}
