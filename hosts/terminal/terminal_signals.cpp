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
constexpr std::array<int, 6> kFatal = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
constexpr size_t kRepairCapacity = 256;

std::atomic<uint32_t> pending{0};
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
bool at_exit_registered = false;

// A stack for the fatal handlers, so that a stack overflow still repairs.
alignas(16) char alternate_stack[64 * 1024];

void OnNoted(int signal_number) {
    const int saved_errno = errno;
    pending.fetch_or(Bit(signal_number));
    if (wake_pipe[1] >= 0) {
        char byte = 0;
        ssize_t written = write(wake_pipe[1], &byte, 1);
        (void)written;  // a full pipe already wakes the host
    }
    errno = saved_errno;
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
    return true;
}

void Uninstall() {
    active.store(false);
    for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &previous_noted[i], nullptr);
    for (size_t i = 0; i < kFatal.size(); ++i) sigaction(kFatal[i], &previous_fatal[i], nullptr);
}

int WakeDescriptor() { return wake_pipe[0]; }

void DrainWake() {
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

uint32_t TakePending() { return pending.exchange(0); }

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
