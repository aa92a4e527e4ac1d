#pragma once

// What the window and terminal hosts share beneath the PC: the real time,
// counted from the host's start, and the PC speaker, whose changes carry
// that same clock, over the sound output the host gives it.

#include <chrono>
#include <memory>
#include <utility>

#include "console/host.h"
#include "hosts/common/sound_output.h"
#include "hosts/common/speaker.h"

namespace hosts {

class RealTimeHost : public console::Host {
public:
    std::chrono::nanoseconds Now() final { return std::chrono::steady_clock::now() - epoch_; }
    void Speaker(const console::ToneEvent& event) final {
        if (speaker_) speaker_->Play(event);
    }

protected:
    // Opens the speaker on output, silent with mute; say takes its one line
    // about a missing sound device.
    void OpenSpeaker(bool mute, std::unique_ptr<SoundOutput> output, hosts::Speaker::Say say,
                     hosts::Speaker::FirstTry first_try = hosts::Speaker::FirstTry::AtTheFirstTone) {
        speaker_ = std::make_unique<hosts::Speaker>(mute, std::move(output), epoch_, std::move(say), first_try);
    }
    // Lets the speaker's last changes sound and closes it; the speaker is
    // silent from then on.
    void CloseSpeaker() { speaker_.reset(); }

private:
    const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    std::unique_ptr<hosts::Speaker> speaker_;
};

}  // namespace hosts
