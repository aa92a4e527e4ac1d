#include "terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace hosts::terminal_signals {

namespace {

constexpr std::array<int, 6> kNoted = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 8> kFatal = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGSYS, SIGTRAP};
// Every other catchable signal whose default action ends the process; the
// real-time signals join them at Install.
constexpr std::array<int, 11> kEnding = {SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                                         SIGXFSZ, SIGPIPE, SIGPOLL, SIGSTKFLT, SIGPWR};
constexpr int kSignalSlots = 65;
constexpr size_t kRepairCapacity = 256;

std::atomic<uint32_t> pending{0};
std::atomic<int> ending{0};
int wake_pipe[2] = {-1, -1};

// What a crash needs to put the terminal back. Two buffers, so that the host
// can prepare new bytes while a handler may be reading the current ones.
std::atomic<bool> active{false};
int repair_in = -1;
int repair_out = -1;
termios repair_modes{};
char repair_bytes[2][kRepairCapacity];
std::atomic<size_t> repair_length[2] = {0, 0};
std::atomic<int> repair_current{0};

std::array<struct sigaction, kNoted.size()> previous_noted{};
std::array<struct sigaction, kFatal.size()> previous_fatal{};
std::array<struct sigaction, kSignalSlots> previous_ending{};
std::array<bool, kSignalSlots> ending_installed{};
bool at_exit_registered = false;

// A stack for the fatal handlers, so that a stack overflow still repairs.
alignas(16) char alternate_stack[64 * 1024];

void Wake() {
    if (wake_pipe[1] >= 0) {
        char byte = 0;
        ssize_t written = write(wake_pipe[1], &byte, 1);
        (void)written;  // a full pipe already wakes the host
    }
}

void OnNoted(int signal_number) {
    const int saved_errno = errno;
    pending.fetch_or(Bit(signal_number));
    Wake();
    errno = saved_errno;
}

void OnEnding(int signal_number) {
    const int saved_errno = errno;
    int none = 0;
    ending.compare_exchange_strong(none, signal_number);
    Wake();
    errno = saved_errno;
}

// The signals taken by OnEnding: the fixed ones and the real-time ones.
template <typename Each>
void ForEachEnding(Each each) {
    for (int signal_number : kEnding) each(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < kSignalSlots; ++signal_number) {
        each(signal_number);
    }
}

// Only async-signal-safe calls: write and tcsetattr.
void Repair() {
    if (!active.exchange(false)) return;
    const int current = repair_current.load();
    const size_t length = repair_length[current].load();
    size_t done = 0;
    while (done < length) {
        ssize_t written = write(repair_out, repair_bytes[current] + done, length - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    tcsetattr(repair_in, TCSANOW, &repair_modes);
}

void OnFatal(int signal_number) {
    Repair();
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered, with the default action, when this handler returns
}

void RepairAtExit() { Repair(); }

}  // namespace

bool Install(int tty_in, int tty_out, const termios& saved) {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return false;
    }
    pending.store(0);
    ending.store(0);
    repair_in = tty_in;
    repair_out = tty_out;
    repair_modes = saved;
    active.store(true);
    if (!at_exit_registered) {
        std::atexit(RepairAtExit);
        at_exit_registered = true;
    }

    stack_t current_stack{};
    if (sigaltstack(nullptr, &current_stack) == 0 && (current_stack.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof alternate_stack;
        sigaltstack(&stack, nullptr);
    }

    struct sigaction noted{};
    noted.sa_handler = OnNoted;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &noted, &previous_noted[i]);

    struct sigaction fatal{};
    fatal.sa_handler = OnFatal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_ONSTACK;
    for (size_t i = 0; i < kFatal.size(); ++i) sigaction(kFatal[i], &fatal, &previous_fatal[i]);

    // A signal left at its default action would end the process with the
    // terminal raw: it ends the program as SIGTERM does instead. One that
    // the process was started ignoring stays ignored.
    struct sigaction ends{};
    ends.sa_handler = OnEnding;
    sigemptyset(&ends.sa_mask);
    ends.sa_flags = SA_RESTART;
    ForEachEnding([&](int signal_number) {
        struct sigaction before{};
        if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
        ending_installed[static_cast<size_t>(signal_number)] =
            sigaction(signal_number, &ends, &previous_ending[static_cast<size_t>(signal_number)]) == 0;
    });
    return true;
}

void Uninstall() {
    active.store(false);
    for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &previous_noted[i], nullptr);
    for (size_t i = 0; i < kFatal.size(); ++i) sigaction(kFatal[i], &previous_fatal[i], nullptr);
    ForEachEnding([](int signal_number) {
        const auto slot = static_cast<size_t>(signal_number);
        if (ending_installed[slot]) sigaction(signal_number, &previous_ending[slot], nullptr);
        ending_installed[slot] = false;
    });
}

int WakeDescriptor() { return wake_pipe[0]; }

void DrainWake() {
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

// A load first: the host asks at every poll, and a locked exchange each time
// would cost more than everything else an idle poll does.
uint32_t TakePending() { return pending.load(std::memory_order_relaxed) == 0 ? 0 : pending.exchange(0); }

int EndingSignal() { return ending.load(std::memory_order_relaxed); }

void SetRepairBytes(std::string_view bytes) {
    const int next = 1 - repair_current.load();
    const size_t length = std::min(bytes.size(), kRepairCapacity);
    std::memcpy(repair_bytes[next], bytes.data(), length);
    repair_length[next].store(length);
    repair_current.store(next);
}

void RepairNow() { Repair(); }

void StopSelf() {
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction ours{};
    sigaction(SIGTSTP, &default_action, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace hosts::terminal_signals
