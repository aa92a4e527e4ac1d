#include "hosts/window/window_platform.h"

#include <windows.h>
#include <timeapi.h>

// Windows 10 1803's flag, which mingw-w64 10's headers do not name yet.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace hosts {

namespace {

// Windows calls the handler on a thread of its own; one window host at a time.
std::function<void(int)> note_ending;

// The exit codes of the terminal's signals for the same causes, so that a
// script sees one code on either system: a closed console is a hang-up
// (SIGHUP, 129), a log-off or shutdown a termination (SIGTERM, 143).
constexpr int kHangUpExitCode = 129;
constexpr int kTerminatedExitCode = 143;
// Windows ends the process when the handler returns from these; the
// program has this long to close its speaker and window first.
constexpr DWORD kGraceMilliseconds = 3000;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (!note_ending) return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: note_ending(EndingSignals::kCtrlBreak); return TRUE;
    case CTRL_CLOSE_EVENT: note_ending(kHangUpExitCode); break;
    default: note_ending(kTerminatedExitCode); break;
    }
    Sleep(kGraceMilliseconds);
    return TRUE;
}

}  // namespace

struct EndingSignals::Watcher {};

EndingSignals::EndingSignals(std::function<void()> wake) : wake_(std::move(wake)) {
    note_ending = [this](int what) {
        pending_ = what;
        wake_();
    };
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

// Windows calls the handler on a thread of its own making.
void EndingSignals::Watch() {}

EndingSignals::~EndingSignals() {
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    note_ending = nullptr;
}

// A sleep of the C++ library here (winpthreads' nanosleep) is cut down to
// whole milliseconds, and the rest of each wait would be spun. A waitable
// timer counts in 100 ns; a high-resolution one (Windows 10 1803 on) also
// ends on time, an ordinary one on the next 1 ms tick.
void SleepFor(std::chrono::nanoseconds duration) {
    if (duration <= std::chrono::nanoseconds::zero()) return;
    thread_local HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                             TIMER_ALL_ACCESS);
        return made ? made : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    const long long hundreds = (duration.count() + 99) / 100;
    LARGE_INTEGER due{};
    due.QuadPart = -hundreds;  // relative
    if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
        return;
    }
    Sleep(static_cast<DWORD>((duration.count() + 999'999) / 1'000'000));
}

void SharpenSleeps() {
    // Windows' timer ticks every 15.6 ms unless a program asks for 1 ms;
    // the request lasts as long as the process.
    timeBeginPeriod(1);
}

}  // namespace hosts
