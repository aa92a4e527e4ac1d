#include "app/run_on_pc.h"

#include "console/machine.h"
#include "scoreboard/program.h"

namespace app {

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

}  // namespace app
