#pragma once

// The speaker's sound through SDL audio, for the window host.
//
// Supports:
//  - whatever device SDL finds (SDL converts to what the device takes)
//  - SDL's disk driver, which writes a file as fast as it is asked: the
//    speaker's fill holds it to the clock
//  - several outputs in one process (SDL's audio started once for them)
//  - on Linux, a machine where nothing could sound (no card, no sound
//    server, no driver asked for): SDL's audio is not started at all, the
//    device counts as missing, and the machine is looked at again at the
//    speaker's next try
//
// Needs only SDL's audio subsystem (no video). SDL's own signal handlers are
// kept out: the window host takes the process's signals itself.

#include <cstdint>
#include <string>

#include "hosts/common/sound_output.h"

namespace hosts {

class SdlSoundOutput : public SoundOutput {
public:
    // root: where the machine's files are read from when looking for
    // something that could sound ("" for "/"; a test's folder).
    explicit SdlSoundOutput(std::string root = "");
    bool Start(std::string& why_not) override;
    int Open(int rate_hz, int buffer_samples, Fill fill, std::string& why_not) override;
    void Run() override;
    void Close() override;
    void Stop() override;

private:
    static void Callback(void* self, uint8_t* stream, int length_bytes);

    const std::string root_;
    bool nothing_to_open_ = false;  // Start found nothing that could sound
    Fill fill_;
    uint32_t device_ = 0;
};

}  // namespace hosts
