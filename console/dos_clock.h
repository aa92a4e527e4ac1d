#pragma once

#include <chrono>
#include <cstdint>

namespace console {

// The DOS time of day, driven by the 8253 timer's 18.2 Hz tick: it reads the
// start time plus n whole ticks of 65536/1193182 s, truncated to hundredths,
// after n ticks of the host's monotonic clock, and wraps at midnight. Wall
// clock jumps never reach it.
class DosClock {
public:
    static constexpr uint64_t kTimerHz = 1193182;
    static constexpr uint64_t kTicksDivisor = 65536;
    static constexpr uint32_t kHundredthsPerDay = 8'640'000;

    struct TimeOfDay {
        uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
    };

    // start_of_day: the time of day at host time 0, in nanoseconds since midnight.
    explicit DosClock(std::chrono::nanoseconds start_of_day = std::chrono::hours(12));

    // Whole ticks that have passed at host time now.
    static uint64_t TickAt(std::chrono::nanoseconds now);
    // The host time at which tick number `tick` begins.
    static std::chrono::nanoseconds TickStart(uint64_t tick);

    // Hundredths since midnight after `tick` ticks.
    uint32_t HundredthsAtTick(uint64_t tick) const;
    TimeOfDay AtTick(uint64_t tick) const;

private:
    std::chrono::nanoseconds start_of_day_;
};

}  // namespace console
