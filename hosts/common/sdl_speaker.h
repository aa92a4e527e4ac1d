#pragma once

// The PC speaker through SDL audio, for the window and terminal hosts.
//
// Supports:
//  - the timer's exact frequency, 1193182 / divisor, as a square wave
//  - sample-accurate changes at a fixed small latency: a 2 ms pulse is 2 ms
//  - no audio device: said once on standard error, then silent
//  - mute: no audio opened at all
//
// Needs only SDL's audio subsystem (no video). Usage, from the host's thread:
//     hosts::SdlSpeaker speaker(options.mute, start);   // start: the host's Now() origin
//     void Speaker(const console::ToneEvent& event) override { speaker.Play(event); }

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "console/host.h"
#include "hosts/common/speaker_wave.h"

namespace hosts {

class SdlSpeaker {
public:
    // host_epoch: the steady-clock moment from which the host's Now(), and so
    // every ToneEvent::time, is counted.
    SdlSpeaker(bool mute, std::chrono::steady_clock::time_point host_epoch);
    ~SdlSpeaker();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    // Takes one speaker change at the moment the program makes it.
    void Play(const console::ToneEvent& event);

    // True when a device is open and sound is not muted.
    bool Audible() const { return device_ != 0; }

private:
    static void Callback(void* self, uint8_t* stream, int length_bytes);
    void Fill(int16_t* samples, int count);
    std::chrono::nanoseconds HostNow() const;

    std::chrono::steady_clock::time_point host_epoch_;
    uint32_t device_ = 0;
    std::mutex mutex_;              // guards wave_ between the host and the audio thread
    std::unique_ptr<SpeakerWave> wave_;
};

}  // namespace hosts
