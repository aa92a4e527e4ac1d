#include "hosts/serve/fan_out.h"

#include "hosts/common/host_thread.h"

namespace hosts {

FanOut::~FanOut() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void FanOut::Run(size_t count, const std::function<void(size_t)>& send) {
    if (count < kSharedFrom || helpers_wanted_ <= 0) {
        for (size_t i = 0; i < count; ++i) send(i);
        return;
    }
    while (helpers_.size() < static_cast<size_t>(helpers_wanted_)) helpers_.push_back(StartHostThread([this] { Help(); }));
    const uint64_t round = (cursor_.load(std::memory_order_relaxed) >> 32) + 1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        count_.store(count, std::memory_order_relaxed);
        send_.store(&send, std::memory_order_relaxed);
        remaining_.store(count, std::memory_order_relaxed);
        cursor_.store(round << 32, std::memory_order_release);
    }
    wake_.notify_all();
    TakeChunks(round);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return remaining_.load(std::memory_order_acquire) == 0; });
}

void FanOut::TakeChunks(uint64_t round) {
    uint64_t now = cursor_.load(std::memory_order_acquire);
    for (;;) {
        if ((now >> 32) != round) return;
        const size_t first = static_cast<size_t>(now & 0xFFFFFFFFu);
        const size_t count = count_.load(std::memory_order_acquire);
        if (first >= count) return;
        if (!cursor_.compare_exchange_weak(now, now + kChunk, std::memory_order_acq_rel)) continue;
        // The round cannot end before this chunk is sent, so its send stays.
        const auto& send = *send_.load(std::memory_order_acquire);
        const size_t end = first + kChunk < count ? first + kChunk : count;
        for (size_t i = first; i < end; ++i) send(i);
        if (remaining_.fetch_sub(end - first, std::memory_order_acq_rel) == end - first) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
        now = cursor_.load(std::memory_order_acquire);
    }
}

void FanOut::Help() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || (cursor_.load(std::memory_order_relaxed) >> 32) != seen; });
            if (stopping_) return;
            seen = cursor_.load(std::memory_order_relaxed) >> 32;
        }
        TakeChunks(seen);
    }
}

}  // namespace hosts
