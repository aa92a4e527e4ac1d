#pragma once

// The speaker's sound through ALSA, for the terminal host: libasound alone,
// so the terminal's process carries no display or sound-server libraries.
//
// Supports:
//  - ALSA's "default" device, as the user's ALSA configuration makes it
//    (ALSA_CONFIG_PATH, ~/.asoundrc), at 48 kHz mono, resampled by ALSA
//    where the device wants another rate
//  - a writer thread of its own while the device is open; an underrun (the
//    machine held the writer up) is recovered from and the sound goes on
//  - a device lost while open (its writes fail for good): played out to
//    nowhere in step with the clock, and let go after the next silence
//  - devices with no pacing of their own (ALSA's null and file plugins):
//    the speaker's fill holds them to the clock
//  - a busy or stalled device never holds the speaker: the device is used
//    without blocking, and closing lets its last samples out for a moment
//    at most
//  - ALSA's own error lines kept off the terminal, where they would land on
//    the board; the speaker says once why there is no sound

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "hosts/common/sound_output.h"

typedef struct _snd_pcm snd_pcm_t;

namespace hosts {

class AlsaSoundOutput : public SoundOutput {
public:
    AlsaSoundOutput() = default;
    ~AlsaSoundOutput() override;
    AlsaSoundOutput(const AlsaSoundOutput&) = delete;
    AlsaSoundOutput& operator=(const AlsaSoundOutput&) = delete;

    bool Start(std::string& why_not) override;
    int Open(int rate_hz, int buffer_samples, Fill fill, std::string& why_not) override;
    void Run() override;
    void Close() override;
    void Stop() override;

private:
    void Write();

    snd_pcm_t* pcm_ = nullptr;
    Fill fill_;
    int period_samples_ = 0;
    std::atomic<bool> running_{false};
    std::thread writer_;
};

}  // namespace hosts
