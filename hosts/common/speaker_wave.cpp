#include "hosts/common/speaker_wave.h"

#include <algorithm>
#include <cmath>

namespace hosts {

namespace {

using std::chrono::nanoseconds;

// Silence long enough that moving the mapping cannot be heard.
constexpr nanoseconds kQuietBeforeRealign = std::chrono::milliseconds(250);
// A device this far behind the mapping would add that much to the latency.
constexpr nanoseconds kBehindBeforeRealign = std::chrono::milliseconds(10);

}  // namespace

SpeakerWave::SpeakerWave(int sample_rate_hz, nanoseconds latency, nanoseconds start)
    : sample_rate_hz_(sample_rate_hz),
      latency_(latency),
      anchor_time_(start),
      last_change_time_(start - kQuietBeforeRealign) {}

int64_t SpeakerWave::SampleOf(nanoseconds time) const {
    double seconds = static_cast<double>((time + latency_ - anchor_time_).count()) * 1e-9;
    return anchor_sample_ + std::llround(seconds * sample_rate_hz_);
}

nanoseconds SpeakerWave::TimeOf(int64_t sample) const {
    double seconds = static_cast<double>(sample - anchor_sample_) / sample_rate_hz_;
    return anchor_time_ + nanoseconds(std::llround(seconds * 1e9));
}

void SpeakerWave::Add(const console::ToneEvent& event) {
    pending_.push_back(event);
    last_change_time_ = event.time;
}

void SpeakerWave::Resume(nanoseconds now, nanoseconds latency) {
    latency_ = latency;
    anchor_sample_ = position_;
    anchor_time_ = now;
    // Only a sound that waited moves it: a silence may land anywhere.
    for (const console::ToneEvent& event : pending_) {
        if (event.on && event.divisor != 0) {
            anchor_time_ = std::min(now, event.time + latency_ - kQueueGrace);
            break;
        }
    }
}

void SpeakerWave::Discard() {
    pending_.clear();
    on_ = false;
}

nanoseconds SpeakerWave::ReadyAt(int count) const {
    return TimeOf(position_ + count) - latency_ + kQueueGrace;
}

void SpeakerWave::Apply(const console::ToneEvent& event) {
    bool was_on = on_;
    on_ = event.on && event.divisor != 0;
    if (!on_) return;
    cycles_per_sample_ = event.FrequencyHz() / sample_rate_hz_;
    // A tone that starts from silence starts at the top of its wave; a new
    // divisor while sounding goes on from where the wave stands.
    if (!was_on) phase_ = 0.0;
}

void SpeakerWave::Render(int16_t* out, int count, nanoseconds now) {
    // A device that has fallen behind the mapping would stretch the latency;
    // in a long silence the mapping is moved to meet it again.
    if (!on_ && pending_.empty() && now - last_change_time_ > kQuietBeforeRealign &&
        now - TimeOf(position_) > kBehindBeforeRealign) {
        anchor_sample_ = position_;
        anchor_time_ = now;
    }
    int64_t end = position_ + count;
    int written = 0;
    while (written < count) {
        int64_t segment_end = end;
        if (!pending_.empty()) {
            // A change that comes too late for its own sample is heard at once.
            int64_t at = std::max(SampleOf(pending_.front().time), position_);
            if (at <= position_) {
                Apply(pending_.front());
                pending_.pop_front();
                continue;
            }
            segment_end = std::min(segment_end, at);
        }
        int length = static_cast<int>(segment_end - position_);
        if (!on_) {
            std::fill(out + written, out + written + length, int16_t{0});
        } else {
            for (int i = 0; i < length; ++i) {
                out[written + i] = phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
                phase_ += cycles_per_sample_;
                if (phase_ >= 1.0) phase_ -= std::floor(phase_);
            }
        }
        written += length;
        position_ = segment_end;
    }
}

}  // namespace hosts
