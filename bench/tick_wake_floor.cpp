// The floor of an idle wake at the PC's tick on this machine, beside which
// the terminal host's CPU is measured: a process that does nothing but wait
// until the next tick of the timer (65536/1193182 s) and wake, over and over.
//
//   bench_tick_wake_floor bare       sleeps to each tick (clock_nanosleep)
//   bench_tick_wake_floor terminal   waits as the terminal host does: ppoll
//                                    on a terminal of its own and a pipe, to
//                                    each tick, with a timer slack of 1 ns
//
// It runs until it is killed; the benchmark reads its CPU time from /proc.

#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/dos_clock.h"

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

int64_t Monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * kNanosPerSecond + now.tv_nsec;
}

// The start of tick n after `origin`, as the PC's clock has it.
int64_t TickStart(int64_t origin, int64_t n) {
    return origin + console::DosClock::TickStart(static_cast<uint64_t>(n)).count();
}

timespec ToTimespec(int64_t nanos) {
    if (nanos < 0) nanos = 0;
    return timespec{static_cast<time_t>(nanos / kNanosPerSecond), static_cast<long>(nanos % kNanosPerSecond)};
}

}  // namespace

int main(int argc, char** argv) {
    const bool terminal = argc == 2 && std::strcmp(argv[1], "terminal") == 0;
    if (argc != 2 || (!terminal && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: %s bare|terminal\n", argv[0]);
        return 2;
    }
    int master = -1, slave = -1, wake[2] = {-1, -1};
    if (terminal) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(wake) != 0) {
            std::perror("bench_tick_wake_floor: a terminal and a pipe");
            return 1;
        }
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    const int64_t origin = Monotonic();
    for (int64_t n = 1;; ++n) {
        const int64_t deadline = TickStart(origin, n);
        if (terminal) {
            pollfd descriptors[2] = {{slave, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const timespec timeout = ToTimespec(deadline - Monotonic());
            ppoll(descriptors, 2, &timeout, nullptr);
        } else {
            const timespec at = ToTimespec(deadline);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
        }
    }
}
