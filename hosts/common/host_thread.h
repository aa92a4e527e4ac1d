#pragma once

// A thread a host starts beside the program's (the speaker's, a sound
// device's writer, the live server's, a signal watcher): it takes none of
// the process's signals, so a signal always reaches the thread that the host
// set to take it, whichever thread the kernel would have picked. Threads it
// starts in turn (SDL's audio thread) inherit that. The signals a fault
// raises stay open: a crash on such a thread is still seen as one.

#ifndef _WIN32
#include <signal.h>
#endif

#include <thread>
#include <utility>

namespace hosts {

template <typename Function>
std::thread StartHostThread(Function&& function) {
#ifdef _WIN32
    // Windows hands its console's events to a thread of their own.
    return std::thread(std::forward<Function>(function));
#else
    sigset_t quiet;
    sigfillset(&quiet);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&quiet, fault);
    // The new thread takes the mask it is started with; this one gets its own
    // back however the start ends.
    struct Quiet {
        sigset_t saved;
        explicit Quiet(const sigset_t& set) { pthread_sigmask(SIG_BLOCK, &set, &saved); }
        ~Quiet() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    } quiet_while_starting(quiet);
    return std::thread(std::forward<Function>(function));
#endif
}

}  // namespace hosts
