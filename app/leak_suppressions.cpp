// LeakSanitizer's suppressions, built into the program under the sanitizers
// so that every run (tests, by hand) uses them without an environment of its
// own. Only memory a system library loses by itself is listed; the
// program's own leaks, also those made through SDL, are all still reported.
//
//  - libdbus-1: SDL asks D-Bus for the screen saver and input methods, and
//    libdbus loses a buffer it read into (1 KiB once, also when no display
//    ever opened). Its own functions are not exported, and LeakSanitizer's
//    quick unwinding stops in it, so only the library can be named; the
//    program never calls it, so no leak of its own has it in its stack.
//
// The windows, SDL's video and the X connections, left to the end of the
// process once the window has shown, need none: SDL keeps them reachable.

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// The list of suppressions used is left out of the program's stderr.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
