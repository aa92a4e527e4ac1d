#include "hosts/window/window_platform.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <csignal>
#include <thread>

#include "hosts/common/host_thread.h"

namespace hosts {

namespace {

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal_number);
    return set;
}

}  // namespace

// The signals are blocked in every thread and waited for by one of the
// host's own.
struct EndingSignals::Watcher {
    sigset_t saved_mask{};
    std::thread thread;
    std::atomic<bool> stopping{false};
};

EndingSignals::EndingSignals(std::function<void()> wake) : wake_(std::move(wake)), watcher_(new Watcher) {
    // Before SDL starts a thread of its own, so that every one inherits the
    // mask; a signal that comes before Watch() stays pending until then.
    const sigset_t ending = EndingSet();
    pthread_sigmask(SIG_BLOCK, &ending, &watcher_->saved_mask);
}

void EndingSignals::Watch() {
    if (watcher_->thread.joinable()) return;
    const sigset_t ending = EndingSet();
    watcher_->thread = StartHostThread([this, ending] {
        for (;;) {
            int signal_number = 0;
            if (sigwait(&ending, &signal_number) != 0) continue;
            if (watcher_->stopping) return;
            pending_ = signal_number == SIGINT ? kCtrlBreak : 128 + signal_number;
            wake_();
        }
    });
}

EndingSignals::~EndingSignals() {
    if (watcher_->thread.joinable()) {
        watcher_->stopping = true;
        pthread_kill(watcher_->thread.native_handle(), SIGINT);
        watcher_->thread.join();
    }
    pthread_sigmask(SIG_SETMASK, &watcher_->saved_mask, nullptr);
}

void SleepFor(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

void SharpenSleeps() {
    // Not with the kernel's default 50 us of slack.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

}  // namespace hosts
