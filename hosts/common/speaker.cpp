#include "hosts/common/speaker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

#include "hosts/common/host_thread.h"
#include "hosts/common/speaker_wave.h"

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

// More changes than this waiting means no device takes them (one that
// blocks in a write): they are forgotten rather than kept. A device that
// plays holds the few of its latency, the buzzer making a thousand a second.
constexpr size_t kMostWaitingChanges = 20000;

std::atomic<bool> no_device_said{false};

nanoseconds LatencyFor(int buffer_samples) {
    auto buffer = nanoseconds(int64_t{buffer_samples} * 1'000'000'000 / kSampleRateHz);
    return std::max<nanoseconds>(kLeastLatency, buffer + kLatencyMargin) + SpeakerWave::kQueueGrace;
}

}  // namespace

// One write, so the line is never split by another thread's; stdio's, as
// nothing else the program says at its start goes through iostreams.
void Speaker::SayOnStandardError(const std::string& line) { std::fputs((line + '\n').c_str(), stderr); }

struct Speaker::Life {
    enum class State { Starting, Ready, Silent };

    Life(std::unique_ptr<SoundOutput> sound_output, std::chrono::steady_clock::time_point epoch, Say say_line,
         FirstTry first)
        : output(std::move(sound_output)), host_epoch(epoch), say(std::move(say_line)), first_try(first) {}

    void Run();
    // Starts the sound system where it is not up and opens the device (only
    // to find out whether it opens, or to play); false, said once, and the
    // sound system stopped, when none opens. Called without mutex.
    bool TryDevice(bool only_find_out);
    // Opens the device and lines the wave up with it; called without mutex.
    bool OpenDevice(std::string& why_not);
    // Opens the device and closes it at once; called without mutex.
    bool DeviceOpens(std::string& why_not);
    void StopSoundSystem();
    void Fill(int16_t* samples, int count);
    // Says the line once in the process's life, unless the speaker is gone.
    void SayOnce(const std::string& line);
    nanoseconds HostNow() const { return std::chrono::steady_clock::now() - host_epoch; }

    std::unique_ptr<SoundOutput> output;  // used only by the speaker's thread
    const std::chrono::steady_clock::time_point host_epoch;
    const Say say;
    const FirstTry first_try;
    bool sound_system_up = false;  // the speaker's thread's own

    std::mutex mutex;  // guards everything below between the host, the speaker's thread and the device's
    std::condition_variable changed;
    State state = State::Silent;
    bool stopping = false;
    bool ended = false;      // the speaker's thread has let go of the output
    bool left_behind = false;  // the speaker is gone; its thread finishes alone
    bool device_open = false;  // set and cleared only by the speaker's thread
    bool waiting_to_open_again = false;  // a device would not open: changes wake no one
    bool closing = false;      // the device is being closed: fills do not wait
    std::optional<SpeakerWave> wave;
};

Speaker::Speaker(bool mute, std::unique_ptr<SoundOutput> output, std::chrono::steady_clock::time_point host_epoch,
                 Say say, FirstTry first_try)
    : life_(std::make_shared<Life>(std::move(output), host_epoch, std::move(say), first_try)) {
    if (mute || !life_->output) return;
    // Lined up for a buffer as the device usually gives; opening sets it anew.
    life_->wave.emplace(kSampleRateHz, LatencyFor(2 * kBufferSamples), life_->HostNow());
    life_->state = Life::State::Starting;
    thread_ = StartHostThread([life = life_] { life->Run(); });
}

Speaker::~Speaker() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(life_->mutex);
    life_->stopping = true;
    life_->changed.notify_all();
    if (life_->changed.wait_for(lock, kLongestEnd, [this] { return life_->ended; })) {
        lock.unlock();
        thread_.join();
        return;
    }
    // A device holds the thread in a call that does not return: the program
    // ends without it. The thread keeps what it uses, and says nothing more.
    life_->left_behind = true;
    lock.unlock();
    thread_.detach();
}

void Speaker::Play(const console::ToneEvent& event) {
    std::lock_guard lock(life_->mutex);
    if (life_->state == Life::State::Silent) return;
    if (life_->wave->PendingCount() >= kMostWaitingChanges) life_->wave->Discard();
    life_->wave->Add(event);
    if (!life_->device_open && !life_->waiting_to_open_again) life_->changed.notify_all();
}

bool Speaker::Audible() {
    std::unique_lock lock(life_->mutex);
    life_->changed.wait(lock, [this] { return life_->state != Life::State::Starting; });
    return life_->state == Life::State::Ready;
}

bool Speaker::DeviceOpen() {
    std::lock_guard lock(life_->mutex);
    return life_->device_open;
}

void Speaker::Life::SayOnce(const std::string& line) {
    std::lock_guard lock(mutex);
    if (!left_behind && !no_device_said.exchange(true)) say(line);
}

void Speaker::Life::Run() {
    // The sound system is probed here (a missing sound server can cost a
    // tenth of a second), while the host already shows its first frame.
    std::string why_not;
    const bool started = output->Start(why_not);
    sound_system_up = started;
    if (!started) {
        SayOnce("scoreboard: no audio (" + why_not + "); the speaker is silent");
    } else if (first_try == FirstTry::AtTheStart) {
        TryDevice(true);
    }
    std::unique_lock lock(mutex);
    state = started ? State::Ready : State::Silent;
    changed.notify_all();
    if (!started) {
        ended = true;
        changed.notify_all();
        return;
    }
    for (;;) {
        changed.wait(lock, [this] { return stopping || wave->HasPending(); });
        if (!wave->HasPending()) break;
        lock.unlock();
        const bool opened = TryDevice(false);
        lock.lock();
        if (!opened) {
            // What came meanwhile is not heard; the first change after the
            // pause tries the device again.
            waiting_to_open_again = true;
            changed.wait_for(lock, kOpenAgainAfter, [this] { return stopping; });
            waiting_to_open_again = false;
            wave->Discard();
            if (stopping) break;
            continue;
        }
        // Open until a second of silence; at the end, until the last changes
        // have sounded (a tone that ended just before the program did is not
        // cut short), or for a moment at most.
        std::optional<std::chrono::steady_clock::time_point> give_up;
        for (;;) {
            const bool drained = wave->Drained();
            if (stopping) {
                if (!give_up) give_up = std::chrono::steady_clock::now() + kLongestDrain;
                if (drained || std::chrono::steady_clock::now() >= *give_up) break;
                changed.wait_for(lock, std::chrono::milliseconds(2));
                continue;
            }
            const nanoseconds quiet_for = HostNow() - wave->LastChangeTime();
            if (drained && quiet_for >= kCloseAfterSilence) break;
            changed.wait_for(lock, drained ? kCloseAfterSilence - quiet_for : nanoseconds(kCloseAfterSilence));
        }
        // A device's thread may be waiting in a fill for the clock; from now
        // on fills do not wait, so the close below never waits on the clock.
        closing = true;
        lock.unlock();
        // Never under mutex: closing waits for a fill that may want it.
        output->Close();
        lock.lock();
        closing = false;
        device_open = false;
        changed.notify_all();
        if (stopping) break;
    }
    lock.unlock();
    StopSoundSystem();
    lock.lock();
    ended = true;
    changed.notify_all();
}

bool Speaker::Life::TryDevice(bool only_find_out) {
    std::string why_not;
    if (!sound_system_up) sound_system_up = output->Start(why_not);
    if (sound_system_up && (only_find_out ? DeviceOpens(why_not) : OpenDevice(why_not))) return true;
    SayOnce("scoreboard: no audio device (" + why_not + "); the speaker is silent");
    // Nothing of the sound system is kept between two tries (SDL would poll
    // for devices all the while).
    StopSoundSystem();
    return false;
}

void Speaker::Life::StopSoundSystem() {
    if (!sound_system_up) return;
    output->Stop();
    sound_system_up = false;
}

bool Speaker::Life::OpenDevice(std::string& why_not) {
    const int buffer_samples =
        output->Open(kSampleRateHz, kBufferSamples, [this](int16_t* samples, int count) { Fill(samples, count); },
                     why_not);
    if (buffer_samples <= 0) return false;
    {
        std::lock_guard lock(mutex);
        wave->Resume(HostNow(), LatencyFor(buffer_samples));
        device_open = true;
    }
    output->Run();
    return true;
}

bool Speaker::Life::DeviceOpens(std::string& why_not) {
    // Paused until Run, which never comes: the device plays nothing.
    if (output->Open(kSampleRateHz, kBufferSamples, [](int16_t* samples, int count) { std::fill_n(samples, count, 0); },
                     why_not) <= 0) {
        return false;
    }
    output->Close();
    return true;
}

void Speaker::Life::Fill(int16_t* samples, int count) {
    nanoseconds ready_at;
    {
        std::lock_guard lock(mutex);
        ready_at = closing ? nanoseconds::min() : wave->ReadyAt(count);
    }
    // Only a device that runs ahead of the clock waits here; a sound card
    // asks for its samples well after they are ready.
    auto now = HostNow();
    if (ready_at > now) {
        std::this_thread::sleep_for(std::min<nanoseconds>(ready_at - now, kLongestFillWait));
    }
    std::lock_guard lock(mutex);
    wave->Render(samples, count, HostNow());
}

}  // namespace hosts
