#include "hosts/common/sdl_speaker.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <iostream>

namespace hosts {

namespace {

using std::chrono::nanoseconds;

constexpr int kSampleRateHz = 48000;
// About 11 ms a callback: short enough for a small latency.
constexpr int kBufferSamples = 512;
// The latency is at least this, and at least two of the device's buffers
// with room to spare, and the grace for a change being handed over late on
// top, so a sound card's callback never waits on the mapping.
constexpr std::chrono::milliseconds kLeastLatency{25};
constexpr std::chrono::milliseconds kLatencyMargin{5};
// A callback never sleeps longer than this, whatever the clock says.
constexpr std::chrono::milliseconds kLongestCallbackWait{100};
// Silence this long closes the device: SDL's audio thread would otherwise
// wake a hundred times a second to play nothing. Far longer than any gap
// within the buzzer or between its sweeps, and than the device's buffers.
constexpr std::chrono::seconds kCloseAfterSilence{1};

// The longest the end of the program waits for its last sound to be heard.
constexpr std::chrono::milliseconds kLongestDrain{250};

std::atomic<bool> no_device_said{false};

// SDL counts its subsystems' users without locks: two speakers' threads (a
// test makes two at once) must not start or stop SDL's audio together.
std::mutex sdl_subsystems;

nanoseconds LatencyFor(int buffer_samples) {
    auto buffer = nanoseconds(int64_t{buffer_samples} * 1'000'000'000 / kSampleRateHz);
    return std::max<nanoseconds>(kLeastLatency, 2 * buffer + kLatencyMargin) + SpeakerWave::kQueueGrace;
}

}  // namespace

void SdlSpeaker::SayOnStandardError(const std::string& line) { std::cerr << line << '\n'; }

SdlSpeaker::SdlSpeaker(bool mute, std::chrono::steady_clock::time_point host_epoch, Say say)
    : host_epoch_(host_epoch), say_(std::move(say)) {
    // The hosts that play the speaker take the process's signals themselves;
    // SDL's handlers would turn SIGINT and SIGTERM into a quit nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (mute) return;
    wave_.emplace(kSampleRateHz, LatencyFor(kBufferSamples), HostNow());
    state_ = State::Starting;
    thread_ = std::thread([this] {
        Run();
        // SDL keeps per-thread data (its error text) for a thread it did not make.
        SDL_TLSCleanup();
    });
}

SdlSpeaker::~SdlSpeaker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

nanoseconds SdlSpeaker::HostNow() const { return std::chrono::steady_clock::now() - host_epoch_; }

void SdlSpeaker::Play(const console::ToneEvent& event) {
    std::lock_guard lock(mutex_);
    if (state_ == State::Silent) return;
    wave_->Add(event);
    if (device_ == 0) changed_.notify_all();
}

bool SdlSpeaker::Audible() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Starting; });
    return state_ == State::Ready;
}

bool SdlSpeaker::DeviceOpen() {
    std::lock_guard lock(mutex_);
    return device_ != 0;
}

void SdlSpeaker::Run() {
    // SDL probes the sound system here (a missing sound server can cost a
    // tenth of a second), while the host already shows its first frame.
    bool started;
    {
        std::lock_guard subsystems(sdl_subsystems);
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started && !no_device_said.exchange(true)) {
        say_(std::string("scoreboard: no audio (") + SDL_GetError() + "); the speaker is silent");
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
            state_ = State::Silent;
            changed_.notify_all();
            break;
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
        const uint32_t device = device_;
        // SDL holds the device's lock through each callback and takes it
        // again at once: a callback that waits for the clock would hold it
        // nearly always, and the close below would starve.
        closing_ = true;
        lock.unlock();
        // Never under mutex_: closing waits for a callback that may want it.
        SDL_CloseAudioDevice(device);
        lock.lock();
        closing_ = false;
        device_ = 0;
        changed_.notify_all();
        if (stopping_) break;
    }
    lock.unlock();
    std::lock_guard subsystems(sdl_subsystems);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSpeaker::OpenDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &SdlSpeaker::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts from the format asked for to whatever the device takes.
    // A device opens paused: the wave is lined up with it before it runs.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        if (!no_device_said.exchange(true)) {
            say_(std::string("scoreboard: no audio device (") + SDL_GetError() + "); the speaker is silent");
        }
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        wave_->Resume(HostNow(), LatencyFor(obtained.samples));
        device_ = device;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlSpeaker::Callback(void* self, uint8_t* stream, int length_bytes) {
    static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                         length_bytes / static_cast<int>(sizeof(int16_t)));
}

void SdlSpeaker::Fill(int16_t* samples, int count) {
    nanoseconds ready_at;
    {
        std::lock_guard lock(mutex_);
        ready_at = closing_ ? nanoseconds::min() : wave_->ReadyAt(count);
    }
    // Only a device that runs ahead of the clock waits here; a sound card
    // asks for its samples well after they are ready.
    auto now = HostNow();
    if (ready_at > now) {
        std::this_thread::sleep_for(std::min<nanoseconds>(ready_at - now, kLongestCallbackWait));
    }
    std::lock_guard lock(mutex_);
    wave_->Render(samples, count, HostNow());
}

}  // namespace hosts
