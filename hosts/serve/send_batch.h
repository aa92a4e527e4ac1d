#pragma once

// The live server's sends of one event to many viewers in one system call:
// on Linux an io_uring of its own, each send nonblocking, so that an event
// for 200 viewers costs one entry into the kernel rather than 200. Where
// there is no io_uring (an older kernel, a sandbox that refuses it,
// Windows), it sends nothing and says so, and the caller sends each itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace hosts {

class SendBatch {
public:
#ifdef _WIN32
    using Socket = uintptr_t;
#else
    using Socket = int;
#endif
    // What a send left: bytes the socket took (fewer than all, or none, when
    // its buffer filled), kFailed, or kUnsent for the caller to send.
    static constexpr ptrdiff_t kFailed = -1;
    static constexpr ptrdiff_t kUnsent = -2;

    SendBatch();
    ~SendBatch();
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

    // Sends bytes once to each socket, none waiting for room; taken[i] says
    // what became of sockets[i]. Sets the ring up the first time, on the
    // thread that is to use it from then on.
    void Send(std::span<const Socket> sockets, std::string_view bytes, std::span<ptrdiff_t> taken);

private:
    struct Ring;
    std::unique_ptr<Ring> ring_;
    bool refused_ = false;  // no io_uring here: every send is the caller's
};

}  // namespace hosts
