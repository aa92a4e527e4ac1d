#pragma once

// The PC speaker for the window and terminal hosts, over whichever sound
// output the host gives it (SDL's for the window, ALSA's for the terminal).
//
// Supports:
//  - the timer's exact frequency, 1193182 / divisor, as a square wave
//  - sample-accurate changes at a fixed small latency: a 2 ms pulse is 2 ms
//  - the sound system started on the speaker's own thread, so no host waits
//    for its probe before showing its first frame
//  - the device open only while the speaker sounds: opened at a change,
//    with the change still on its own sample, and closed after a second of
//    silence, so a silent speaker costs no CPU
//  - a device with no pacing of its own (a file writer) held to the clock
//  - no audio device: said once, silent, and tried again at a later tone
//  - mute: no sound system started at all
//
// Usage, from the host's thread:
//     hosts::Speaker speaker(options.mute, std::make_unique<Output>(), start);   // start: the host's Now() origin
//     void Speaker(const console::ToneEvent& event) override { speaker.Play(event); }

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "console/host.h"
#include "hosts/common/sound_output.h"
#include "hosts/common/speaker_wave.h"

namespace hosts {

class Speaker {
public:
    // Says one line about the sound (no device) where the host's user sees it.
    using Say = std::function<void(const std::string& line)>;
    static void SayOnStandardError(const std::string& line);

    // host_epoch: the steady-clock moment from which the host's Now(), and so
    // every ToneEvent::time, is counted. With mute the output is never
    // started. say is called at most once in the process's life, from the
    // speaker's thread.
    Speaker(bool mute, std::unique_ptr<SoundOutput> output, std::chrono::steady_clock::time_point host_epoch,
            Say say = SayOnStandardError);
    // Lets the last changes sound, for a moment at most, and stops the output.
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Takes one speaker change as soon as the program makes it.
    void Play(const console::ToneEvent& event);

    // Waits for the sound system to start; true when it has (and not muted).
    // A device that does not open is tried again a second later, at the
    // next change.
    bool Audible();
    // True while a device is open.
    bool DeviceOpen();

private:
    enum class State { Starting, Ready, Silent };

    void Run();
    // Opens the device and lines the wave up with it; called without mutex_.
    bool OpenDevice();
    void Fill(int16_t* samples, int count);
    std::chrono::nanoseconds HostNow() const;

    std::unique_ptr<SoundOutput> output_;  // used only by the speaker's thread
    std::chrono::steady_clock::time_point host_epoch_;
    Say say_;
    std::mutex mutex_;  // guards everything below between the host, the speaker's thread and the device's
    std::condition_variable changed_;
    State state_ = State::Silent;
    bool stopping_ = false;
    bool device_open_ = false;  // set and cleared only by the speaker's thread
    bool waiting_to_open_again_ = false;  // a device would not open: changes wake no one
    bool closing_ = false;      // the device is being closed: fills do not wait
    std::optional<SpeakerWave> wave_;
    std::thread thread_;
};

}  // namespace hosts
