#include "hosts/common/sdl_speaker.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

namespace hosts {

namespace {

constexpr int kSampleRateHz = 48000;
// About 11 ms a callback: few enough wake-ups that a silent speaker costs
// next to nothing, short enough for a small latency.
constexpr int kBufferSamples = 512;
// The latency is at least this, and at least two of the device's buffers
// with room to spare, and the grace for a change being queued on top, so a
// sound card's callback never waits on the mapping.
constexpr std::chrono::milliseconds kLeastLatency{25};
constexpr std::chrono::milliseconds kLatencyMargin{5};
// A callback never sleeps longer than this, whatever the clock says.
constexpr std::chrono::milliseconds kLongestCallbackWait{100};

// The longest the end of the program waits for its last sound to be heard.
constexpr std::chrono::milliseconds kLongestDrain{250};

std::atomic<bool> no_device_said{false};

}  // namespace

SdlSpeaker::SdlSpeaker(bool mute, std::chrono::steady_clock::time_point host_epoch) : host_epoch_(host_epoch) {
    if (mute) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!no_device_said.exchange(true)) {
            std::cerr << "scoreboard: no audio (" << SDL_GetError() << "); the speaker is silent\n";
        }
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &SdlSpeaker::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts from the format asked for to whatever the device takes.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        if (!no_device_said.exchange(true)) {
            std::cerr << "scoreboard: no audio device (" << SDL_GetError() << "); the speaker is silent\n";
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    auto buffer = std::chrono::nanoseconds(int64_t{obtained.samples} * 1'000'000'000 / kSampleRateHz);
    auto latency = std::max<std::chrono::nanoseconds>(kLeastLatency, 2 * buffer + kLatencyMargin) +
                   SpeakerWave::kQueueGrace;
    wave_ = std::make_unique<SpeakerWave>(kSampleRateHz, latency, HostNow());
    device_ = device;
    SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ == 0) return;
    // The last changes are still a latency away: let them sound, so a tone
    // that ended just before the program did is not cut short.
    auto give_up = std::chrono::steady_clock::now() + kLongestDrain;
    while (std::chrono::steady_clock::now() < give_up) {
        {
            std::lock_guard lock(mutex_);
            if (wave_->Drained()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::chrono::nanoseconds SdlSpeaker::HostNow() const {
    return std::chrono::steady_clock::now() - host_epoch_;
}

void SdlSpeaker::Play(const console::ToneEvent& event) {
    if (device_ == 0) return;
    std::lock_guard lock(mutex_);
    wave_->Add(event);
}

void SdlSpeaker::Callback(void* self, uint8_t* stream, int length_bytes) {
    static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                         length_bytes / static_cast<int>(sizeof(int16_t)));
}

void SdlSpeaker::Fill(int16_t* samples, int count) {
    std::chrono::nanoseconds ready_at;
    {
        std::lock_guard lock(mutex_);
        ready_at = wave_->ReadyAt(count);
    }
    // Only a device that runs ahead of the clock waits here; a sound card
    // asks for its samples well after they are ready.
    auto now = HostNow();
    if (ready_at > now) {
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(ready_at - now, kLongestCallbackWait));
    }
    std::lock_guard lock(mutex_);
    wave_->Render(samples, count, HostNow());
}

}  // namespace hosts
