#pragma once

// The live server's hand-out of one event to its viewers: the sends shared
// among the server's thread and a few helpers, so that the last of a few
// hundred viewers does not wait for every send before its own. A send only
// touches the one socket it is given; what it leaves to do (a full socket,
// an error) is taken up on the server's thread afterwards.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hosts {

class FanOut {
public:
    // Fewer sends than this go from the calling thread alone: waking a
    // helper costs more than they do.
    static constexpr size_t kSharedFrom = 48;

    explicit FanOut(int helpers) : helpers_wanted_(helpers) {}
    ~FanOut();
    FanOut(const FanOut&) = delete;
    FanOut& operator=(const FanOut&) = delete;

    // Calls send(i) once for each i below count, from this thread and the
    // helpers (started the first time they are needed), in chunks taken in
    // order; returns once every call has returned.
    void Run(size_t count, const std::function<void(size_t)>& send);

private:
    void Help();
    // Sends the chunks of this round still to take; returns when none is left.
    void TakeChunks(uint64_t round);

    static constexpr size_t kChunk = 8;

    const int helpers_wanted_;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    // The round in the high half and the next send to take in the low one,
    // so that a helper that wakes late never takes a send of a later round.
    std::atomic<uint64_t> cursor_{0};
    std::atomic<size_t> count_{0};
    std::atomic<const std::function<void(size_t)>*> send_{nullptr};
    std::atomic<size_t> remaining_{0};  // sends of this round not yet returned
};

}  // namespace hosts
