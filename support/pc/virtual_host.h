#pragma once

// The emulated PC in virtual time, for tests and benchmarks.

#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/keyboard.h"
#include "console/machine.h"

namespace support {

struct WaitsForever : std::runtime_error {
    WaitsForever() : std::runtime_error("the program waits for a key that the test never gave") {}
};

// A host whose time moves only when the PC waits in it, by jumping to the
// deadline (or to `wake_by`, if sooner). Keys queued with Type, and scoring
// taps with Tap, reach the keyboard at the next pump. A wait
// for a key that nothing will bring (none queued, no deadline within the
// hour) throws WaitsForever, so a test fails instead of hanging.
class VirtualHost : public console::Host {
public:
    std::chrono::nanoseconds Now() override { return now; }
    void WaitForInput(std::chrono::nanoseconds deadline) override;
    void PumpInput(console::Keyboard& keyboard) override;
    void Present(const console::TextScreen& screen) override;
    void Speaker(const console::ToneEvent& event) override { tones.push_back(event); }

    void Type(console::Keystroke key) { queued.push_back(key); }
    void Tap(uint8_t shift) { tap = shift; }

    std::chrono::nanoseconds now{0};
    int waits = 0;
    int presents = 0;
    std::function<void()> on_wait;  // called at every wait, before it passes
    // Called at every pump, before it gives input: a test moves `now` here
    // to play a slow machine, whose wall moves while the program works.
    std::function<void()> on_pump;
    std::chrono::nanoseconds wake_by = std::chrono::nanoseconds::max();
    std::deque<console::Keystroke> queued;
    uint8_t tap = 0;
    std::optional<uint8_t> queued_shift_flags;  // the shift state the next pump gives
    std::vector<console::ToneEvent> tones;
    console::TextScreen last_screen;
};

// A fresh PC on a virtual host, installed as ThePc() for its lifetime.
struct PcFixture {
    explicit PcFixture(console::Machine::Options options = {}) : pc(host, std::move(options)), scope(pc) {}

    // A cell of the shown screen by its 1-based column and row.
    uint8_t Char(int column, int row) const { return pc.Screen().Char(column - 1, row - 1); }
    uint8_t Attr(int column, int row) const { return pc.Screen().Attr(column - 1, row - 1); }
    // Puts keys into the BIOS buffer by their bench names ("a", "Enter", "F1").
    void Keys(std::initializer_list<std::string_view> names);

    VirtualHost host;
    console::Machine pc;
    console::MachineScope scope;
};

}  // namespace support
