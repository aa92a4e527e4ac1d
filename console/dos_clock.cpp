#include "dos_clock.h"

namespace console {

namespace {
__extension__ typedef unsigned __int128 u128;
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
constexpr uint64_t kNanosPerHundredth = 10'000'000;
constexpr uint64_t kNanosPerDay = 86'400ull * kNanosPerSecond;

// The clock is read at every poll of the program, so its divisions avoid
// the 128-bit division routine: a power of two is shifted off first, and
// what is left divides in 64 bits by a constant (a multiplication).
// 65536 * 10^9 = 2^25 * 5^9.
constexpr int kTickShift = 25;
constexpr uint64_t kTickOddDivisor = 1'953'125;
static_assert((uint64_t{1} << kTickShift) * kTickOddDivisor == DosClock::kTicksDivisor * kNanosPerSecond);
// 10^7 * 1193182 = 2^8 * (5^7 * 596591).
constexpr int kHundredthShift = 8;
constexpr uint64_t kHundredthOddDivisor = 78'125ull * 596'591;
static_assert((uint64_t{1} << kHundredthShift) * kHundredthOddDivisor == kNanosPerHundredth * DosClock::kTimerHz);
}  // namespace

DosClock::DosClock(std::chrono::nanoseconds start_of_day)
    : start_of_day_(static_cast<uint64_t>(start_of_day.count()) % kNanosPerDay) {}

uint64_t DosClock::TickAt(std::chrono::nanoseconds now) {
    if (now.count() <= 0) return 0;
    // n = floor(now * 1193182 / (65536 * 10^9)), exact in 128 bits.
    // floor(floor(a / b) / c) = floor(a / (b * c)); a >> 25 fits 64 bits
    // for any 64-bit time (a < 2^84).
    const u128 scaled = static_cast<u128>(now.count()) * kTimerHz;
    return static_cast<uint64_t>(scaled >> kTickShift) / kTickOddDivisor;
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
    const u128 shifted = numerator >> kHundredthShift;
    // Past 2^64 (about 45 days of one run) the exact 128-bit division takes over.
    if ((shifted >> 64) == 0) {
        return static_cast<uint32_t>(static_cast<uint64_t>(shifted) / kHundredthOddDivisor % kHundredthsPerDay);
    }
    return static_cast<uint32_t>(shifted / kHundredthOddDivisor % kHundredthsPerDay);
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
