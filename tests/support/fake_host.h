#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "console/host.h"
#include "console/keyboard.h"
#include "console/machine.h"

namespace testing_support {

// A host whose time moves only when the PC waits in it, by jumping to the
// deadline. Keys queued with Type reach the keyboard at the next pump; a wait
// with nothing queued and no deadline in reach fails the test by throwing.
class FakeHost : public console::Host {
public:
    std::chrono::nanoseconds Now() override { return now; }
    void WaitForInput(std::chrono::nanoseconds deadline) override {
        ++waits;
        if (on_wait) on_wait();
        if (!queued.empty()) return;
        if (deadline - now >= std::chrono::hours(1)) throw console::ProgramTermination{-1};
        if (deadline > now) now = deadline;
    }
    void PumpInput(console::Keyboard& keyboard) override {
        while (!queued.empty()) {
            keyboard.Push(queued.front());
            queued.pop_front();
        }
    }
    void Present(const console::TextScreen& screen) override {
        ++presents;
        last_screen = screen;
    }
    void Speaker(const console::ToneEvent& event) override { tones.push_back(event); }

    void Type(console::Keystroke key) { queued.push_back(key); }

    std::chrono::nanoseconds now{0};
    int waits = 0;
    int presents = 0;
    std::function<void()> on_wait;
    std::deque<console::Keystroke> queued;
    std::vector<console::ToneEvent> tones;
    console::TextScreen last_screen;
};

// A fresh PC on a fake host, installed as ThePc() for the test's lifetime.
struct PcFixture {
    explicit PcFixture(console::Machine::Options options = {}) : pc(host, std::move(options)), scope(pc) {}
    FakeHost host;
    console::Machine pc;
    console::MachineScope scope;
};

}  // namespace testing_support
