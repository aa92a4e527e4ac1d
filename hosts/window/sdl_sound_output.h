#pragma once

// The speaker's sound through SDL audio, for the window host.
//
// Supports:
//  - whatever device SDL finds (SDL converts to what the device takes)
//  - SDL's disk driver, which writes a file as fast as it is asked: the
//    speaker's fill holds it to the clock
//  - several outputs in one process (SDL's audio started once for them)
//
// Needs only SDL's audio subsystem (no video). SDL's own signal handlers are
// kept out: the window host takes the process's signals itself.

#include <cstdint>
#include <string>

#include "hosts/common/sound_output.h"

namespace hosts {

class SdlSoundOutput : public SoundOutput {
public:
    SdlSoundOutput();
    bool Start(std::string& why_not) override;
    int Open(int rate_hz, int buffer_samples, Fill fill, std::string& why_not) override;
    void Run() override;
    void Close() override;
    void Stop() override;

private:
    static void Callback(void* self, uint8_t* stream, int length_bytes);

    Fill fill_;
    uint32_t device_ = 0;
};

}  // namespace hosts
