#pragma once

#include <chrono>
#include <vector>

#include "console/host.h"
#include "console/machine.h"
#include "scoreboard/scoreboard_state.h"
#include "toolkit/adapter.h"

namespace scoreboard_test {

// A host in virtual time: waits move the clock to their deadline at once, no
// input ever arrives, and the speaker's changes are kept for the test.
class VirtualHost : public console::Host {
public:
    std::chrono::nanoseconds Now() override { return now; }
    void WaitForInput(std::chrono::nanoseconds deadline) override {
        if (deadline > now) now = deadline;
    }
    void PumpInput(console::Keyboard&) override {}
    void Present(const console::TextScreen&) override {}
    void Speaker(const console::ToneEvent& event) override { tones.push_back(event); }

    std::chrono::nanoseconds now{0};
    std::vector<console::ToneEvent> tones;
};

// A fresh PC with the program's display set up on a VGA colour screen and the
// scoreboard's record at its starting values.
class FakePc {
public:
    FakePc() : machine_(host, {}), scope_(machine_) {
        toolkit::ResetDisplaySettings();
        scoreboard::ResetScoreboardState();
        toolkit::ColorRoleTable = toolkit::StandardColorRoles();
        toolkit::InitVideo();
    }

    console::Machine& Pc() { return machine_; }
    uint8_t Char(int column, int row) const { return machine_.Screen().Char(column - 1, row - 1); }
    uint8_t Attr(int column, int row) const { return machine_.Screen().Attr(column - 1, row - 1); }

    VirtualHost host;

private:
    console::Machine machine_;
    console::MachineScope scope_;
};

}  // namespace scoreboard_test
