#include "support/pc/virtual_host.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "hosts/headless/bench_script.h"

namespace support {

void VirtualHost::WaitForInput(std::chrono::nanoseconds deadline) {
    ++waits;
    if (on_wait) on_wait();
    if (!queued.empty() || tap != 0 || queued_shift_flags) return;
    if (wake_by <= now) return;
    deadline = std::min(deadline, wake_by);
    if (deadline - now >= std::chrono::hours(1)) throw WaitsForever{};
    if (deadline > now) now = deadline;
}

void VirtualHost::PumpInput(console::Keyboard& keyboard) {
    if (on_pump) on_pump();
    while (!queued.empty()) {
        keyboard.Push(queued.front());
        queued.pop_front();
    }
    if (tap != 0) {
        keyboard.TapShift(tap);
        tap = 0;
    }
    if (queued_shift_flags) keyboard.SetShiftFlags(*queued_shift_flags);
    queued_shift_flags.reset();
}

void VirtualHost::Present(const console::TextScreen& screen) {
    ++presents;
    last_screen = screen;
}

void PcFixture::Keys(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        auto key = hosts::KeyByName(name);
        if (!key) throw std::invalid_argument(std::string("no key named ") + std::string(name));
        pc.Keys().Push(*key);
    }
}

}  // namespace support
