#pragma once

// The hand-over from the program's thread to the live server's: the newest
// copy of the screen and the speaker's changes since the server last took
// them. The program's side never waits on the server: it copies the screen
// into a slot of its own, swaps one index and, when the server is not yet
// woken, calls the server's waker once.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/host.h"
#include "hosts/common/screen_copy.h"

namespace hosts {

class ScreenFeed {
public:
    ScreenFeed() = default;
    ScreenFeed(const ScreenFeed&) = delete;
    ScreenFeed& operator=(const ScreenFeed&) = delete;

    // --- the program's thread ---
    void Publish(const console::TextScreen& screen);
    // A change of the speaker; dropped when the server has fallen this far behind.
    void PublishTone(const console::ToneEvent& event);

    // --- the server's thread ---
    // Set before anything is published: called from the program's thread,
    // once after each Rearm(), when something was published.
    void SetWaker(std::function<void()> waker) { waker_ = std::move(waker); }
    // Called when woken, before taking: anything published from now on
    // wakes the server again.
    void Rearm() { wake_pending_.store(false, std::memory_order_seq_cst); }
    // The newest screen, when one was published since the last call.
    bool TakeScreen(ScreenCopy& copy);
    // Appends the tones published since the last call, oldest first.
    void TakeTones(std::vector<console::ToneEvent>& out);

    static constexpr size_t kToneCapacity = 4096;

private:
    void Wake();

    // Triple buffer: the program writes slot back_, the server reads slot
    // front_, and middle_ holds the third with kFresh set when it is newer
    // than what the server last took.
    static constexpr int kFresh = 4;
    std::array<ScreenCopy, 3> slots_{};
    int back_ = 0;
    int front_ = 1;
    std::atomic<int> middle_{2};

    // Single producer, single consumer ring of tones.
    std::array<console::ToneEvent, kToneCapacity> tones_{};
    std::atomic<size_t> tone_written_{0};
    std::atomic<size_t> tone_read_{0};

    std::atomic<bool> wake_pending_{false};
    std::function<void()> waker_;
};

}  // namespace hosts
