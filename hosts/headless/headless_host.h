#pragma once

// The headless bench: the program runs in virtual time against a script read
// from standard input.
//
// Supports:
//  - key, type, hold, release, wait, screen, attrs, cell, cursor, sound, time
//  - virtual time that moves only with `wait`, jumping from one idle moment
//    of the program to the next
//  - the final screen answered after the program has ended
//  - exit codes: the program's, 3 when the script ends first, 2 for a line
//    it does not understand, a script it cannot read or answers it cannot
//    write
//  - memory bounded whatever the script does: the speaker changes kept for
//    the next `sound` stop at kLongestSoundLog, and the answer counts the rest

#include <chrono>
#include <deque>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "bench_script.h"
#include "console/dos_clock.h"
#include "console/host.h"
#include "hosts/common/screen_copy.h"

namespace hosts {

class HeadlessHost : public console::Host {
public:
    static constexpr int kScriptEndedExitCode = 3;
    static constexpr int kBadLineExitCode = 2;
    // Speaker changes kept between two `sound` queries: five whole soundings
    // of the buzzer (20 s of 2 ms pulses each).
    static constexpr size_t kLongestSoundLog = 100'000;

    HeadlessHost(std::istream& script, std::ostream& out, std::ostream& err,
                 std::chrono::nanoseconds start_of_day);

    std::chrono::nanoseconds Now() override { return now_; }
    void WaitForInput(std::chrono::nanoseconds deadline) override;
    void PumpInput(console::Keyboard& keyboard) override;
    void Present(const console::TextScreen& screen) override;
    void Speaker(const console::ToneEvent& event) override;

    // After the program has ended with exit_code: answers the rest of the
    // script about the final screen and gives the bench's exit code.
    int Finish(int exit_code);

    // True once the script has ended or failed, so the program's end must not
    // read any further.
    bool ScriptDone() const { return done_; }

    // Flushes the answers; false when they could not all be written, said
    // once on the error stream.
    bool FlushAnswers();

private:
    struct Pending {
        enum class Kind { Key, CtrlBreak, Shift } kind;
        console::Keystroke key;
        uint8_t bits = 0;
        bool hold = false;
    };

    // Reads the next command; false at the end of the script. On a bad line
    // it reports it and ends with exit code 2.
    bool NextCommand(BenchCommand& command);
    void Answer(BenchQuery query);
    void AnswerCell(const BenchCell& cell);
    [[noreturn]] void EndScript(int exit_code);
    // Ends the script when an answer could not be written: nothing after it
    // would reach its reader.
    void CheckAnswersWritten();

    BenchScriptReader reader_;
    std::ostream& out_;
    std::ostream& err_;
    console::DosClock clock_;
    std::chrono::nanoseconds now_{0};
    bool waiting_ = false;
    std::chrono::nanoseconds wait_until_{0};
    std::deque<Pending> pending_;
    // A copy of the latest screen, so that it can be read after the PC is gone.
    ScreenCopy screen_;
    std::vector<console::ToneEvent> tones_;
    uint64_t tones_dropped_ = 0;
    bool write_failed_ = false;
    bool done_ = false;
    bool program_ended_ = false;
    int exit_code_ = 0;
};

}  // namespace hosts
