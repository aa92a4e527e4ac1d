#include "hosts/common/speaker.h"

#include <algorithm>
#include <atomic>
#include <iostream>

namespace hosts {

namespace {

using std::chrono::nanoseconds;

constexpr int kSampleRateHz = 48000;
// About 11 ms a fill: short enough for a small latency.
constexpr int kBufferSamples = 512;
// The latency is at least this, and at least the device's buffer with room
// to spare, and the grace for a change being handed over late on top, so a
// sound card never waits on the mapping.
constexpr std::chrono::milliseconds kLeastLatency{25};
constexpr std::chrono::milliseconds kLatencyMargin{5};
// A fill never sleeps longer than this, whatever the clock says.
constexpr std::chrono::milliseconds kLongestFillWait{100};
// Silence this long closes the device: its thread would otherwise wake a
// hundred times a second to play nothing. Far longer than any gap within the
// buzzer or between its sweeps, and than the device's buffers.
constexpr std::chrono::seconds kCloseAfterSilence{1};

// A device that would not open is tried again at the first change this long
// after: one may come (a speaker plugged in, a card another program lets
// go), and the buzzer's changes come a thousand a second.
constexpr std::chrono::seconds kOpenAgainAfter{1};

// The longest the end of the program waits for its last sound to be heard.
constexpr std::chrono::milliseconds kLongestDrain{250};

std::atomic<bool> no_device_said{false};

nanoseconds LatencyFor(int buffer_samples) {
    auto buffer = nanoseconds(int64_t{buffer_samples} * 1'000'000'000 / kSampleRateHz);
    return std::max<nanoseconds>(kLeastLatency, buffer + kLatencyMargin) + SpeakerWave::kQueueGrace;
}

}  // namespace

void Speaker::SayOnStandardError(const std::string& line) { std::cerr << line << '\n'; }

Speaker::Speaker(bool mute, std::unique_ptr<SoundOutput> output, std::chrono::steady_clock::time_point host_epoch,
                 Say say)
    : output_(std::move(output)), host_epoch_(host_epoch), say_(std::move(say)) {
    if (mute || !output_) return;
    // Lined up for a buffer as the device usually gives; opening sets it anew.
    wave_.emplace(kSampleRateHz, LatencyFor(2 * kBufferSamples), HostNow());
    state_ = State::Starting;
    thread_ = std::thread([this] { Run(); });
}

Speaker::~Speaker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

nanoseconds Speaker::HostNow() const { return std::chrono::steady_clock::now() - host_epoch_; }

void Speaker::Play(const console::ToneEvent& event) {
    std::lock_guard lock(mutex_);
    if (state_ == State::Silent) return;
    wave_->Add(event);
    if (!device_open_ && !waiting_to_open_again_) changed_.notify_all();
}

bool Speaker::Audible() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Starting; });
    return state_ == State::Ready;
}

bool Speaker::DeviceOpen() {
    std::lock_guard lock(mutex_);
    return device_open_;
}

void Speaker::Run() {
    // The sound system is probed here (a missing sound server can cost a
    // tenth of a second), while the host already shows its first frame.
    std::string why_not;
    const bool started = output_->Start(why_not);
    if (!started && !no_device_said.exchange(true)) {
        say_("scoreboard: no audio (" + why_not + "); the speaker is silent");
    }
    std::unique_lock lock(mutex_);
    state_ = started ? State::Ready : State::Silent;
    changed_.notify_all();
    if (!started) return;
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || wave_->HasPending(); });
        if (!wave_->HasPending()) break;
        lock.unlock();
        const bool opened = OpenDevice();
        lock.lock();
        if (!opened) {
            // What came meanwhile is not heard; the first change after the
            // pause tries the device again.
            waiting_to_open_again_ = true;
            changed_.wait_for(lock, kOpenAgainAfter, [this] { return stopping_; });
            waiting_to_open_again_ = false;
            wave_->Discard();
            if (stopping_) break;
            continue;
        }
        // Open until a second of silence; at the end, until the last changes
        // have sounded (a tone that ended just before the program did is not
        // cut short), or for a moment at most.
        std::optional<std::chrono::steady_clock::time_point> give_up;
        for (;;) {
            const bool drained = wave_->Drained();
            if (stopping_) {
                if (!give_up) give_up = std::chrono::steady_clock::now() + kLongestDrain;
                if (drained || std::chrono::steady_clock::now() >= *give_up) break;
                changed_.wait_for(lock, std::chrono::milliseconds(2));
                continue;
            }
            const nanoseconds quiet_for = HostNow() - wave_->LastChangeTime();
            if (drained && quiet_for >= kCloseAfterSilence) break;
            changed_.wait_for(lock, drained ? kCloseAfterSilence - quiet_for : nanoseconds(kCloseAfterSilence));
        }
        // A device's thread may be waiting in a fill for the clock; from now
        // on fills do not wait, so the close below never waits on the clock.
        closing_ = true;
        lock.unlock();
        // Never under mutex_: closing waits for a fill that may want it.
        output_->Close();
        lock.lock();
        closing_ = false;
        device_open_ = false;
        changed_.notify_all();
        if (stopping_) break;
    }
    lock.unlock();
    output_->Stop();
}

bool Speaker::OpenDevice() {
    std::string why_not;
    const int buffer_samples =
        output_->Open(kSampleRateHz, kBufferSamples, [this](int16_t* samples, int count) { Fill(samples, count); },
                      why_not);
    if (buffer_samples <= 0) {
        if (!no_device_said.exchange(true)) {
            say_("scoreboard: no audio device (" + why_not + "); the speaker is silent");
        }
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        wave_->Resume(HostNow(), LatencyFor(buffer_samples));
        device_open_ = true;
    }
    output_->Run();
    return true;
}

void Speaker::Fill(int16_t* samples, int count) {
    nanoseconds ready_at;
    {
        std::lock_guard lock(mutex_);
        ready_at = closing_ ? nanoseconds::min() : wave_->ReadyAt(count);
    }
    // Only a device that runs ahead of the clock waits here; a sound card
    // asks for its samples well after they are ready.
    auto now = HostNow();
    if (ready_at > now) {
        std::this_thread::sleep_for(std::min<nanoseconds>(ready_at - now, kLongestFillWait));
    }
    std::lock_guard lock(mutex_);
    wave_->Render(samples, count, HostNow());
}

}  // namespace hosts
