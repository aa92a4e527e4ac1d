#include "app/run_on_pc.h"

#include <algorithm>
#include <optional>

#include "console/machine.h"
#include "hosts/headless/headless_host.h"
#include "hosts/serve/serving_host.h"
#include "scoreboard/program.h"

namespace app {

namespace {

// A PC with no keyboard in virtual time, for the screens of a fresh start:
// each screen the program waits on is kept, until the board has stood a while.
class FreshStartHost final : public console::Host {
public:
    // Past the title panel's wait (100 changes of the hundredths, about 5.5 s).
    static constexpr std::chrono::nanoseconds kLookUntil = std::chrono::seconds(7);

    std::chrono::nanoseconds Now() override { return now_; }
    void WaitForInput(std::chrono::nanoseconds deadline) override {
        if (have_screen_ && (screens_.empty() || screens_.back() != latest_)) screens_.push_back(latest_);
        if (deadline >= kLookUntil) throw console::ProgramTermination{0};
        now_ = std::max(now_, deadline);
    }
    void PumpInput(console::Keyboard&) override {}
    void Present(const console::TextScreen& screen) override {
        const console::TextScreen& board = screen.ForHall();
        std::copy(board.cells, board.cells + console::TextScreen::kBytes, latest_.begin());
        have_screen_ = true;
    }
    void Speaker(const console::ToneEvent&) override {}

    std::vector<hosts::ScreenCells> Screens() { return std::move(screens_); }

private:
    std::chrono::nanoseconds now_{0};
    hosts::ScreenCells latest_{};
    bool have_screen_ = false;
    std::vector<hosts::ScreenCells> screens_;
};

}  // namespace

std::vector<hosts::ScreenCells> FreshStartScreens(const CommandLine& command_line) {
    FreshStartHost host;
    try {
        RunOnPc(host, command_line, std::chrono::hours(12), kRunawayCalls);
    } catch (const console::NeverIdle&) {
        // The screens seen up to there are all it shows.
    }
    return host.Screens();
}

int RunOnPc(console::Host& host, const CommandLine& command_line, std::chrono::nanoseconds start_of_day,
            uint64_t runaway_limit) {
    console::Machine::Options options;
    options.adapter = command_line.adapter;
    options.start_of_day = start_of_day;
    options.arguments = command_line.program_arguments;
    options.runaway_limit = runaway_limit;
    console::Machine pc(host, options);
    console::MachineScope scope(pc);
    scoreboard::StartFresh();
    int exit_code = 0;
    try {
        exit_code = scoreboard::RunProgram();
    } catch (const console::ProgramTermination& termination) {
        exit_code = termination.exit_code;
    }
    pc.PresentIfChanged();
    return exit_code;
}

int RunHeadless(const CommandLine& command_line, std::istream& script, std::ostream& out, std::ostream& err,
                hosts::ScreenFeed* live_feed) {
    auto start_of_day = command_line.clock.value_or(std::chrono::hours(12));
    hosts::HeadlessHost bench(script, out, err, start_of_day);
    std::optional<hosts::ServingHost> serving;
    if (live_feed) serving.emplace(bench, *live_feed);
    console::Host& host = serving ? static_cast<console::Host&>(*serving) : bench;
    int exit_code = 0;
    try {
        exit_code = RunOnPc(host, command_line, start_of_day, kRunawayCalls);
    } catch (const console::NeverIdle& never_idle) {
        bench.FlushAnswers();
        err << "scoreboard: the program never went idle in " << never_idle.calls << " console calls\n";
        return kNeverIdleExitCode;
    }
    if (bench.ScriptDone()) {
        return bench.FlushAnswers() ? exit_code : hosts::HeadlessHost::kBadLineExitCode;
    }
    return bench.Finish(exit_code);
}

}  // namespace app
