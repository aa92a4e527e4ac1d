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
//  - no audio device: said once, silent, and tried again at a later tone;
//    the sound system stopped between two tries, so it costs nothing meanwhile
//  - a missing device found out at the start, where the host asks for it
//  - a device that blocks (an open or a write that never returns) never
//    holds the end of the program: it is left to its thread
//  - mute: no sound system started at all
//
// Usage, from the host's thread:
//     hosts::Speaker speaker(options.mute, std::make_unique<Output>(), start);   // start: the host's Now() origin
//     void Speaker(const console::ToneEvent& event) override { speaker.Play(event); }

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/host.h"
#include "hosts/common/sound_output.h"

namespace hosts {

class Speaker {
public:
    // Says one line about the sound (no device) where the host's user sees it.
    using Say = std::function<void(const std::string& line)>;
    static void SayOnStandardError(const std::string& line);

    // When the speaker first tries its device.
    enum class FirstTry {
        AtTheFirstTone,  // nothing is opened before there is sound
        AtTheStart,      // opened and closed at once, so a missing device is said before the game
    };

    // host_epoch: the steady-clock moment from which the host's Now(), and so
    // every ToneEvent::time, is counted. With mute the output is never
    // started. say is called at most once in the process's life, from the
    // speaker's thread, and never once the speaker is gone.
    Speaker(bool mute, std::unique_ptr<SoundOutput> output, std::chrono::steady_clock::time_point host_epoch,
            Say say = SayOnStandardError, FirstTry first_try = FirstTry::AtTheFirstTone);
    // Lets the last changes sound, for a moment at most, and stops the output.
    // A device that holds the speaker's thread (an open or a write that never
    // returns) is left to it: the end never waits longer than kLongestEnd.
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    static constexpr std::chrono::milliseconds kLongestEnd{600};

    // Takes one speaker change as soon as the program makes it.
    void Play(const console::ToneEvent& event);

    // Waits for the sound system to start; true when it has (and not muted).
    // A device that does not open is tried again a second later, at the
    // next change, the sound system stopped in between.
    bool Audible();
    // True while a device is open.
    bool DeviceOpen();

private:
    // Everything the speaker's thread uses, kept alive by that thread too.
    struct Life;
    std::shared_ptr<Life> life_;
    std::thread thread_;
};

}  // namespace hosts
