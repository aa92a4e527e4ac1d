// LeakSanitizer's suppressions, built into the program under the sanitizers
// so that every run (tests, by hand) uses them without an environment of its
// own. Only system libraries are listed, for memory they keep on purpose
// until the process ends; the program's own leaks are all still reported.
//
//  - libdbus-1: SDL asks D-Bus for the screen saver and input methods; its
//    connection's buffers live to the end, also when no display ever opened.
//  - libSDL2: once the window has shown, its windows and video are left to
//    the end of the process, which takes them with its X connections.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}

// The list of suppressions used is left out of the program's stderr.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
