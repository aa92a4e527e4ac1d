#pragma once

// The terminal host: the emulated PC in the terminal it was started from.
//
// Supports:
//  - raw input (Ctrl-C, Ctrl-Q, Ctrl-S, Ctrl-V as codes), legacy key
//    sequences and the kitty keyboard protocol, which brings left and right
//    Shift, Ctrl and Alt and each key's text on any layout
//  - Insert/Delete and Page Up/Page Down, in every terminal, as taps of the
//    Shift they stand for (hosts/common/scoring_keys.h); without the kitty
//    protocol a note says to score with them (in tmux, also that its
//    escape-time should be low): beside the screen where the terminal has
//    the rows to spare, else on the rows below the clock's digits for the
//    first 8 seconds; and a line on standard error at the end
//  - focus reports: losing focus lets go of every modifier
//  - the screen in colour (24-bit or 16 colours) or monochrome, only changed
//    cells, one write a frame, at most about 60 frames a second and at once
//    when the program goes idle; a slow terminal gets fewer, newer frames
//  - centred in a larger terminal; a clear line in a smaller one; SIGWINCH
//  - the terminal put back on every way out: the program's end, SIGINT (the
//    PC's Ctrl-Break), SIGTERM, SIGHUP, a crash; SIGTSTP and SIGCONT
//  - waits to the deadline in one epoll set of the input and the signals'
//    pipe (ppoll while output waits for a slow terminal): an idle program
//    costs no CPU
//  - the speaker (hosts/common) through ALSA, its errors kept off the board

#include <memory>
#include <string>

#include "console/host.h"
#include "hosts/host_options.h"

namespace hosts {

// The terminal host on standard input and output, or nullptr and a one-line
// reason when they are not a terminal.
std::unique_ptr<console::Host> CreateTerminalHost(const hosts::HostOptions& options, std::string& why_not);

}  // namespace hosts
