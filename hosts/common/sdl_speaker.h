#pragma once

// The PC speaker through SDL audio, for the window and terminal hosts.
//
// Supports:
//  - the timer's exact frequency, 1193182 / divisor, as a square wave
//  - sample-accurate changes at a fixed small latency: a 2 ms pulse is 2 ms
//  - SDL's audio started on the speaker's own thread, so no host waits for
//    its probe of the sound system before showing its first frame
//  - the device open only while the speaker sounds: opened at a change,
//    with the change still on its own sample, and closed after a second of
//    silence, so a silent speaker costs no CPU
//  - no audio device: said once, then silent
//  - mute: no audio opened at all
//
// Needs only SDL's audio subsystem (no video). Usage, from the host's thread:
//     hosts::SdlSpeaker speaker(options.mute, start);   // start: the host's Now() origin
//     void Speaker(const console::ToneEvent& event) override { speaker.Play(event); }

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "console/host.h"
#include "hosts/common/speaker_wave.h"

namespace hosts {

class SdlSpeaker {
public:
    // Says one line about the sound (no device) where the host's user sees it.
    using Say = std::function<void(const std::string& line)>;
    static void SayOnStandardError(const std::string& line);

    // host_epoch: the steady-clock moment from which the host's Now(), and so
    // every ToneEvent::time, is counted. Keeps SDL's own signal handlers out:
    // a host that plays the speaker takes the process's signals itself. say is called at most once in the
    // process's life, from the speaker's thread.
    SdlSpeaker(bool mute, std::chrono::steady_clock::time_point host_epoch, Say say = SayOnStandardError);
    ~SdlSpeaker();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    // Takes one speaker change as soon as the program makes it.
    void Play(const console::ToneEvent& event);

    // Waits for SDL's audio to start; true when sound is heard (not muted,
    // and a device opens).
    bool Audible();
    // True while a device is open.
    bool DeviceOpen();

private:
    enum class State { Starting, Ready, Silent };

    void Run();
    // Opens the device and lines the wave up with it; called without mutex_.
    bool OpenDevice();
    static void Callback(void* self, uint8_t* stream, int length_bytes);
    void Fill(int16_t* samples, int count);
    std::chrono::nanoseconds HostNow() const;

    std::chrono::steady_clock::time_point host_epoch_;
    Say say_;
    std::mutex mutex_;  // guards everything below between the host, the speaker's thread and SDL's audio thread
    std::condition_variable changed_;
    State state_ = State::Silent;
    bool stopping_ = false;
    uint32_t device_ = 0;           // set and cleared only by the speaker's thread
    bool closing_ = false;          // the device is being closed: callbacks do not wait
    std::optional<SpeakerWave> wave_;
    std::thread thread_;
};

}  // namespace hosts
