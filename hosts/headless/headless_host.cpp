#include "headless_host.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "hosts/common/screen_text.h"

namespace hosts {

HeadlessHost::HeadlessHost(std::istream& script, std::ostream& out, std::ostream& err,
                           std::chrono::nanoseconds start_of_day)
    : reader_(script), out_(out), err_(err), clock_(start_of_day) {}

void HeadlessHost::Present(const console::TextScreen& screen) {
    screen_.CopyFrom(screen);
}

void HeadlessHost::Speaker(const console::ToneEvent& event) {
    if (tones_.size() < kLongestSoundLog) {
        tones_.push_back(event);
    } else {
        ++tones_dropped_;
    }
}

void HeadlessHost::EndScript(int exit_code) {
    done_ = true;
    exit_code_ = exit_code;
    if (!FlushAnswers()) exit_code_ = kBadLineExitCode;
    throw console::ProgramTermination{exit_code_};
}

bool HeadlessHost::FlushAnswers() {
    if (write_failed_) return false;
    if (out_) {
        errno = 0;
        out_.flush();
        if (out_) return true;
    }
    // The stream's buffer gives no reason of its own; the failed write(2),
    // in this flush or in the answer just written, left it in errno.
    write_failed_ = true;
    err_ << "scoreboard: cannot write the answers";
    if (errno != 0) err_ << ": " << std::strerror(errno);
    err_ << "\n";
    return false;
}

void HeadlessHost::CheckAnswersWritten() {
    if (out_ && !write_failed_) return;
    FlushAnswers();
    done_ = true;
    exit_code_ = kBadLineExitCode;
}

bool HeadlessHost::NextCommand(BenchCommand& command) {
    std::string line;
    bool too_long = false;
    while (!done_ && reader_.NextLine(line, too_long)) {
        if (too_long) {
            err_ << "line " << reader_.LineNumber() << ": longer than " << kLongestLine << " bytes\n";
            done_ = true;
            exit_code_ = kBadLineExitCode;
            return false;
        }
        BenchParse parse = ParseBenchLine(line);
        if (!parse.command) {
            err_ << "line " << reader_.LineNumber() << ": " << parse.error << "\n";
            done_ = true;
            exit_code_ = kBadLineExitCode;
            return false;
        }
        if (std::holds_alternative<BenchSkip>(*parse.command)) continue;
        command = *parse.command;
        return true;
    }
    if (done_) return false;  // an answer could not be written
    done_ = true;
    if (!reader_.ReadError().empty()) {
        err_ << "scoreboard: cannot read the script: " << reader_.ReadError() << "\n";
        exit_code_ = kBadLineExitCode;
        return false;
    }
    exit_code_ = program_ended_ ? exit_code_ : kScriptEndedExitCode;
    return false;
}

void HeadlessHost::WaitForInput(std::chrono::nanoseconds deadline) {
    if (!pending_.empty()) return;
    for (;;) {
        if (waiting_) {
            // A program wait that ends within the bench's wait runs first, also
            // when both end at the same instant.
            if (deadline <= wait_until_) {
                if (deadline > now_) now_ = deadline;
                if (now_ == wait_until_) waiting_ = false;
                return;
            }
            now_ = wait_until_;
            waiting_ = false;
        }
        BenchCommand command;
        if (!NextCommand(command)) EndScript(exit_code_);
        if (auto* keys = std::get_if<BenchKeys>(&command)) {
            for (const auto& key : keys->keys) {
                if (key) {
                    pending_.push_back({Pending::Kind::Key, *key, 0, false});
                } else {
                    pending_.push_back({Pending::Kind::CtrlBreak, {}, 0, false});
                }
            }
            if (!pending_.empty()) return;
        } else if (auto* shift = std::get_if<BenchShift>(&command)) {
            pending_.push_back({Pending::Kind::Shift, {}, shift->bits, shift->hold});
            return;
        } else if (auto* wait = std::get_if<BenchWait>(&command)) {
            if (wait->ms > 0) {
                waiting_ = true;
                wait_until_ = now_ + std::chrono::milliseconds(wait->ms);
            }
        } else if (auto* query = std::get_if<BenchQuery>(&command)) {
            Answer(*query);
        } else if (auto* cell = std::get_if<BenchCell>(&command)) {
            AnswerCell(*cell);
        }
        CheckAnswersWritten();
    }
}

void HeadlessHost::PumpInput(console::Keyboard& keyboard) {
    while (!pending_.empty()) {
        const Pending& input = pending_.front();
        switch (input.kind) {
        case Pending::Kind::Key: keyboard.Push(input.key); break;
        case Pending::Kind::CtrlBreak:
            keyboard.PressCtrlBreak();
            break;
        case Pending::Kind::Shift: keyboard.SetShiftBits(input.bits, input.hold); break;
        }
        pending_.pop_front();
    }
}

int HeadlessHost::Finish(int exit_code) {
    program_ended_ = true;
    exit_code_ = exit_code;
    pending_.clear();
    if (done_) return exit_code_;
    // A wait passes in full, whether or not the program ended within it.
    if (waiting_) {
        now_ = wait_until_;
        waiting_ = false;
    }
    BenchCommand command;
    while (NextCommand(command)) {
        if (auto* wait = std::get_if<BenchWait>(&command)) {
            now_ += std::chrono::milliseconds(wait->ms);
        } else if (auto* query = std::get_if<BenchQuery>(&command)) {
            Answer(*query);
        } else if (auto* cell = std::get_if<BenchCell>(&command)) {
            AnswerCell(*cell);
        }
        // Keys and shift changes reach nothing once the program has ended.
        CheckAnswersWritten();
    }
    if (!FlushAnswers()) exit_code_ = kBadLineExitCode;
    return exit_code_;
}

void HeadlessHost::Answer(BenchQuery query) {
    char buffer[64];
    switch (query) {
    case BenchQuery::Screen: {
        std::string text;
        AppendScreenLines(text, screen_.View());
        out_ << text;
        break;
    }
    case BenchQuery::Attrs: {
        std::string text;
        AppendAttrLines(text, screen_.View());
        out_ << text;
        break;
    }
    case BenchQuery::Cursor: {
        std::string text;
        AppendCursorLine(text, screen_.View());
        out_ << text;
        break;
    }
    case BenchQuery::Sound:
        for (const auto& tone : tones_) {
            auto micros = std::chrono::duration_cast<std::chrono::microseconds>(tone.time).count();
            if (tone.on) {
                std::snprintf(buffer, sizeof buffer, "%lld.%03lld on %d\n", static_cast<long long>(micros / 1000),
                              static_cast<long long>(micros % 1000), tone.asked_hz);
            } else {
                std::snprintf(buffer, sizeof buffer, "%lld.%03lld off\n", static_cast<long long>(micros / 1000),
                              static_cast<long long>(micros % 1000));
            }
            out_ << buffer;
        }
        tones_.clear();
        if (tones_dropped_ > 0) {
            out_ << "dropped " << tones_dropped_ << "\n";
            tones_dropped_ = 0;
        }
        out_ << "end\n";
        break;
    case BenchQuery::Time: {
        auto time = clock_.AtTick(console::DosClock::TickAt(now_));
        std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%02u\n", time.hour, time.minute, time.second,
                      time.hundredths);
        out_ << buffer;
        break;
    }
    }
}

void HeadlessHost::AnswerCell(const BenchCell& cell) {
    char buffer[32];
    const console::TextScreen screen = screen_.View();
    std::snprintf(buffer, sizeof buffer, "%u %02X\n", screen.Char(cell.column - 1, cell.row - 1),
                  screen.Attr(cell.column - 1, cell.row - 1));
    out_ << buffer;
}

}  // namespace hosts
