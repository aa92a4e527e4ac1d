#pragma once

// The process's signals while the terminal host owns the terminal.
//
// - SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT are only noted and
//   wake the host through a pipe; the host acts on them in its own time.
// - SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGSYS, SIGTRAP put
//   the terminal back at once (the bytes the host has prepared and the saved
//   modes), then take their default action.
// - Every other catchable signal whose default action ends the process
//   (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
//   SIGPIPE, SIGPOLL, SIGSTKFLT, SIGPWR, the real-time signals) is noted
//   too: the host ends the program as for SIGTERM, with 128 + its number.
// - A process that leaves without the host's destructor (exit from deep
//   inside a library) gets the same repair at exit.

#include <termios.h>

#include <cstdint>
#include <string_view>

namespace hosts::terminal_signals {

// Installs the handlers. tty_in: the descriptor whose modes are put back to
// `saved`; tty_out: where the repair bytes go. False when the pipe cannot be
// made.
bool Install(int tty_in, int tty_out, const termios& saved);
// Puts the previous handlers back.
void Uninstall();

// The read end of the wake-up pipe, for poll.
int WakeDescriptor();
// Empties the wake-up pipe.
void DrainWake();

// The signals noted since the last call, as a mask of 1 << signal number.
uint32_t TakePending();
// The first signal noted that ends the program, or 0.
int EndingSignal();
constexpr uint32_t Bit(int signal_number) { return uint32_t{1} << signal_number; }

// The bytes a crash writes to put the terminal back; kept short (256 bytes).
void SetRepairBytes(std::string_view bytes);
// The repair done now, from ordinary code (at exit without the destructor).
void RepairNow();

// Stops the process as the terminal's suspend key would, and returns once it
// is continued.
void StopSelf();

}  // namespace hosts::terminal_signals
