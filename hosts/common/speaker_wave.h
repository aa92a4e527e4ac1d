#pragma once

// The PC speaker as a sound card hears it: the program's timestamped speaker
// changes become a square wave, each change landing on the sample that its
// time gives, so a 2 ms pulse is 2 ms of sound whatever the audio callback's
// rhythm. No SDL here: the audio thread of a host calls it under a lock.

#include <chrono>
#include <cstdint>
#include <deque>

#include "console/host.h"

namespace hosts {

class SpeakerWave {
public:
    // Loud enough for a hall, with headroom: the square wave never clips.
    static constexpr int16_t kAmplitude = 14000;
    // A change may be handed over this long after its time: the program
    // stamps its changes with its own timeline, which may stand up to
    // kSpeakerLeeway behind the wall, and a busy machine can hold its thread
    // up between the stamp and the handing over. A device that runs ahead of
    // the clock waits for it; a sound card, whose latency has it added, asks
    // for its samples later than this anyway.
    static constexpr std::chrono::nanoseconds kQueueGrace = console::kSpeakerLeeway + std::chrono::milliseconds(10);

    // start: the host time of sample 0; latency: how long after its time a
    // change is heard.
    SpeakerWave(int sample_rate_hz, std::chrono::nanoseconds latency, std::chrono::nanoseconds start);

    // Queues one change. Changes come in time order.
    void Add(const console::ToneEvent& event);

    // The host time from which the next `count` samples may be rendered: by
    // then every change that falls within them has had its time. A device
    // that asks early (a file writer with no pacing of its own) waits until
    // then, and so runs in step with the host's clock.
    std::chrono::nanoseconds ReadyAt(int count) const;

    // Renders the next `count` samples; now is the host time of the call.
    void Render(int16_t* out, int count, std::chrono::nanoseconds now);

    // A device starts again (opened anew) with the next sample to render,
    // which it asks for at host time `now`: the mapping is lined up with it,
    // and with `latency` (the new device's). A tone that has waited for the
    // device longer than the latency leaves room for the grace moves the
    // mapping back to it, so that it and every change after it still land on
    // their own samples, only later (the sound then lags the wall by the
    // device's opening until the next long silence).
    void Resume(std::chrono::nanoseconds now, std::chrono::nanoseconds latency);

    // Forgets the changes not yet rendered and falls silent: no device
    // heard them, and the next change starts afresh.
    void Discard();

    int64_t SamplesRendered() const { return position_; }
    // True when every change has been rendered and the speaker is off.
    bool Drained() const { return pending_.empty() && !on_; }
    bool HasPending() const { return !pending_.empty(); }
    size_t PendingCount() const { return pending_.size(); }
    // The time of the latest change (long before the start, when none came).
    std::chrono::nanoseconds LastChangeTime() const { return last_change_time_; }
    std::chrono::nanoseconds Latency() const { return latency_; }

private:
    // The sample at which a change made at host time `time` is heard.
    int64_t SampleOf(std::chrono::nanoseconds time) const;
    // The host time that sample `sample` stands for.
    std::chrono::nanoseconds TimeOf(int64_t sample) const;
    void Apply(const console::ToneEvent& event);

    int sample_rate_hz_;
    std::chrono::nanoseconds latency_;
    // The mapping from host time to samples: anchor_time_ is sample anchor_sample_.
    std::chrono::nanoseconds anchor_time_;
    int64_t anchor_sample_ = 0;
    int64_t position_ = 0;  // the next sample to render

    std::deque<console::ToneEvent> pending_;
    std::chrono::nanoseconds last_change_time_;
    bool on_ = false;
    double cycles_per_sample_ = 0.0;
    double phase_ = 0.0;  // in cycles, 0 <= phase_ < 1; the first half is high
};

}  // namespace hosts
