#pragma once

// A sound device beneath the PC speaker: mono 16-bit samples at a fixed
// rate, asked for by the device's own thread. The speaker decides when the
// sound system starts and when a device is open; an output only does what it
// is told, on the speaker's thread.

#include <cstdint>
#include <functional>
#include <string>

namespace hosts {

class SoundOutput {
public:
    // Renders the next `count` samples; called on the device's own thread,
    // one call at a time.
    using Fill = std::function<void(int16_t* samples, int count)>;

    virtual ~SoundOutput() = default;

    // Starts the sound system; false, with the reason, when there is none.
    virtual bool Start(std::string& why_not) = 0;
    // Opens a device at `rate_hz`, asking for about `buffer_samples` a fill.
    // Returns the device's buffer: how many samples it may take ahead of the
    // one being heard, so the speaker can set its latency; 0, with the
    // reason, when no device opens. Fill is not called before Run.
    virtual int Open(int rate_hz, int buffer_samples, Fill fill, std::string& why_not) = 0;
    // Starts asking for samples, until Close.
    virtual void Run() = 0;
    // Lets what was already filled be heard, for a moment at most, then
    // closes the device; no fill runs once it returns.
    virtual void Close() = 0;
    // Stops the sound system that Start started.
    virtual void Stop() = 0;
};

}  // namespace hosts
