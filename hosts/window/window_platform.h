#pragma once

// What the window host asks of its operating system beyond SDL, one file
// for Linux (window_platform_posix.cpp) and one for Windows
// (window_platform_windows.cpp).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace hosts {

// The ways the outside ends the program, taken in place of SDL's own
// handlers (which would make each of them a quit): on Linux the signals
// SIGINT, SIGTERM and SIGHUP; on Windows its console's Ctrl-C and
// Ctrl-Break, the console closed, the user logging off and the machine
// shutting down.
class EndingSignals {
public:
    // Ctrl-Break for the program: SIGINT, or Ctrl-C in a Windows console.
    static constexpr int kCtrlBreak = -1;

    // Starts taking them; `wake` is called on another thread when one
    // arrives, so that the program's thread looks. Made before SDL starts a
    // thread of its own. What arrives before Watch() waits for it.
    explicit EndingSignals(std::function<void()> wake);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Starts the thread that waits for them, if they need one: once the
    // first frame is up, as every thread a process has makes each change of
    // its memory map (SDL loading its libraries) cost more.
    void Watch();
    // What arrived since the last look: 0 for nothing, kCtrlBreak, or the
    // exit code that ends the program (128 + the signal, as in the terminal).
    int Take() { return pending_.exchange(0); }

    struct Watcher;

private:
    std::function<void()> wake_;
    std::atomic<int> pending_{0};
    std::unique_ptr<Watcher> watcher_;
};

// Makes the calling thread's sleeps end at their deadline to the
// microsecond where the system allows it.
void SharpenSleeps();

// Sleeps about `duration`, never less; not cut down to whole milliseconds.
void SleepFor(std::chrono::nanoseconds duration);

}  // namespace hosts
