#include "hosts/serve/send_batch.h"

#include <algorithm>

#ifdef SCOREBOARD_IO_URING
#include <liburing.h>
#include <sys/socket.h>

#include <cerrno>
#endif

namespace hosts {

#ifdef SCOREBOARD_IO_URING

namespace {

// Sends in one submission; a crowd past it goes in several. The server
// takes at most 256 connections, so one is the rule.
constexpr unsigned kEntries = 256;

}  // namespace

struct SendBatch::Ring {
    // nullptr where the kernel gives no ring that sends.
    static std::unique_ptr<Ring> Open();
    ~Ring() {
        if (open) io_uring_queue_exit(&ring);
    }
    io_uring ring{};
    bool open = false;
};

namespace {

// A send's outcome as the caller takes it up. A full socket took nothing;
// the ring's own refusals (an interrupted or cancelled entry, a kernel that
// cannot send from a ring) leave the send to the caller.
ptrdiff_t Outcome(int result, bool& ring_unfit) {
    if (result >= 0) return result;
    switch (-result) {
    case EAGAIN: return 0;
    case EINVAL:
    case EOPNOTSUPP:
        ring_unfit = true;
        return SendBatch::kUnsent;
    case EINTR:
    case ECANCELED:
    case ENOMEM:
    case EBUSY: return SendBatch::kUnsent;
    default: return SendBatch::kFailed;
    }
}

}  // namespace

std::unique_ptr<SendBatch::Ring> SendBatch::Ring::Open() {
    auto ring = std::make_unique<Ring>();
    // Every entry submitted even when one fails; the ring used by its one
    // thread only, its work done when that thread asks for completions.
    io_uring_params params{};
    params.flags = IORING_SETUP_SUBMIT_ALL | IORING_SETUP_COOP_TASKRUN | IORING_SETUP_SINGLE_ISSUER |
                   IORING_SETUP_DEFER_TASKRUN;
    if (io_uring_queue_init_params(kEntries, &ring->ring, &params) != 0) {
        // An older kernel knows fewer flags; without them a batch still works.
        params = {};
        if (io_uring_queue_init_params(kEntries, &ring->ring, &params) != 0) return nullptr;
    }
    ring->open = true;
    io_uring_probe* probe = io_uring_get_probe_ring(&ring->ring);
    const bool sends = probe && io_uring_opcode_supported(probe, IORING_OP_SEND);
    if (probe) io_uring_free_probe(probe);
    if (!sends) return nullptr;
    return ring;
}

SendBatch::SendBatch() = default;
SendBatch::~SendBatch() = default;

void SendBatch::Send(std::span<const Socket> sockets, std::string_view bytes, std::span<ptrdiff_t> taken) {
    std::fill(taken.begin(), taken.end(), kUnsent);
    // No ring is made for an event that goes to nobody (the alive events
    // of a board no viewer watches).
    if (refused_ || sockets.empty()) return;
    if (!ring_) {
        ring_ = Ring::Open();
        if (!ring_) {
            refused_ = true;
            return;
        }
    }
    io_uring* ring = &ring_->ring;
    bool unfit = false;
    for (size_t first = 0; first < sockets.size() && !unfit;) {
        const size_t count = std::min<size_t>(sockets.size() - first, kEntries);
        size_t queued = 0;
        for (; queued < count; ++queued) {
            io_uring_sqe* entry = io_uring_get_sqe(ring);
            if (!entry) break;
            io_uring_prep_send(entry, sockets[first + queued], bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            io_uring_sqe_set_data64(entry, first + queued);
        }
        // Each send is nonblocking, so each completes within the submission.
        int submitted;
        do {
            submitted = io_uring_submit_and_wait(ring, static_cast<unsigned>(queued));
        } while (submitted == -EINTR);
        // What the ring did not take (it failed, or an older kernel stopped
        // at an entry) is the caller's, and so is everything from now on.
        const size_t in_kernel = submitted < 0 ? 0 : std::min<size_t>(static_cast<size_t>(submitted), queued);
        if (in_kernel < queued) unfit = true;
        size_t seen = 0;
        io_uring_cqe* completion;
        while (seen < in_kernel) {
            const int waited = io_uring_wait_cqe(ring, &completion);
            if (waited == -EINTR) continue;
            if (waited != 0) break;
            taken[io_uring_cqe_get_data64(completion)] = Outcome(completion->res, unfit);
            io_uring_cqe_seen(ring, completion);
            ++seen;
        }
        if (seen < in_kernel) {
            // Sent or not, nobody can say: those viewers start afresh rather
            // than risk an event twice.
            unfit = true;
            for (size_t i = first; i < first + in_kernel; ++i) {
                if (taken[i] == kUnsent) taken[i] = kFailed;
            }
        }
        first += queued;
    }
    if (unfit) {
        ring_.reset();
        refused_ = true;
    }
}

#else

struct SendBatch::Ring {};

SendBatch::SendBatch() : refused_(true) {}
SendBatch::~SendBatch() = default;

void SendBatch::Send(std::span<const Socket>, std::string_view, std::span<ptrdiff_t> taken) {
    std::fill(taken.begin(), taken.end(), kUnsent);
}

#endif

}  // namespace hosts
