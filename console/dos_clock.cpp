#include "dos_clock.h"

namespace console {

namespace {
__extension__ typedef unsigned __int128 u128;
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
constexpr uint64_t kNanosPerHundredth = 10'000'000;
constexpr uint64_t kNanosPerDay = 86'400ull * kNanosPerSecond;
}  // namespace

DosClock::DosClock(std::chrono::nanoseconds start_of_day)
    : start_of_day_(static_cast<uint64_t>(start_of_day.count()) % kNanosPerDay) {}

uint64_t DosClock::TickAt(std::chrono::nanoseconds now) {
    if (now.count() <= 0) return 0;
    // n = floor(now * 1193182 / (65536 * 10^9)), exact in 128 bits.
    u128 scaled = static_cast<u128>(now.count()) * kTimerHz;
    return static_cast<uint64_t>(scaled / (static_cast<u128>(kTicksDivisor) * kNanosPerSecond));
}

std::chrono::nanoseconds DosClock::TickStart(uint64_t tick) {
    // The least time t with TickAt(t) >= tick: ceil(tick * 65536 * 10^9 / 1193182).
    u128 numerator = static_cast<u128>(tick) * kTicksDivisor * kNanosPerSecond;
    u128 nanos = (numerator + kTimerHz - 1) / kTimerHz;
    return std::chrono::nanoseconds(static_cast<int64_t>(nanos));
}

uint32_t DosClock::HundredthsAtTick(uint64_t tick) const {
    // start + n ticks, truncated to hundredths, in exact rational arithmetic:
    // (start_ns * 1193182 + n * 65536 * 10^9) / (10^7 * 1193182).
    u128 numerator = static_cast<u128>(start_of_day_.count()) * kTimerHz +
                     static_cast<u128>(tick) * kTicksDivisor * kNanosPerSecond;
    u128 hundredths = numerator / (static_cast<u128>(kNanosPerHundredth) * kTimerHz);
    return static_cast<uint32_t>(hundredths % kHundredthsPerDay);
}

DosClock::TimeOfDay DosClock::AtTick(uint64_t tick) const {
    uint32_t total = HundredthsAtTick(tick);
    TimeOfDay time;
    time.hundredths = static_cast<uint16_t>(total % 100);
    total /= 100;
    time.second = static_cast<uint16_t>(total % 60);
    total /= 60;
    time.minute = static_cast<uint16_t>(total % 60);
    time.hour = static_cast<uint16_t>(total / 60);
    return time;
}

}  // namespace console
