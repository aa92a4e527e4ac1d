#include "hosts/terminal/alsa_sound_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "hosts/common/host_thread.h"

namespace hosts {

namespace {

// The longest a wait for the device lasts before the writer looks again
// whether it is to stop.
constexpr int kLongestWaitMs = 50;
// The longest closing waits for the device to play what it holds.
constexpr std::chrono::milliseconds kLongestDrain{100};

// ALSA writes its errors to standard error, which in the terminal host is
// the board ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'");
// each failing call's code says the same, and the speaker says it once.
void KeepAlsaErrorsOffTheTerminal(const char*, int, const char*, int, const char*, ...) {}

std::once_flag error_handler_set;

}  // namespace

AlsaSoundOutput::~AlsaSoundOutput() {
    if (pcm_) Close();
}

bool AlsaSoundOutput::Start(std::string& why_not) {
    std::call_once(error_handler_set, [] { snd_lib_error_set_handler(&KeepAlsaErrorsOffTheTerminal); });
    // ALSA's configuration is read here, off the host's first frame, so the
    // first tone opens its device without reading it.
    const int error = snd_config_update();
    if (error < 0) {
        why_not = snd_strerror(error);
        return false;
    }
    return true;
}

int AlsaSoundOutput::Open(int rate_hz, int buffer_samples, Fill fill, std::string& why_not) {
    // Not blocking: a device another program holds is refused at once rather
    // than waited for, and a stalled one never holds the writer past its
    // next look at whether to stop.
    int error = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        pcm_ = nullptr;
        why_not = snd_strerror(error);
        return 0;
    }
    // Two fills' worth of buffer, as SDL keeps; ALSA resamples where the
    // device has no 48 kHz.
    const auto latency_us = static_cast<unsigned>(int64_t{2} * buffer_samples * 1'000'000 / rate_hz);
    error = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               static_cast<unsigned>(rate_hz), 1, latency_us);
    snd_pcm_uframes_t buffer_size = 0;
    snd_pcm_uframes_t period_size = 0;
    if (error >= 0) error = snd_pcm_get_params(pcm_, &buffer_size, &period_size);
    if (error >= 0 && (buffer_size == 0 || period_size == 0)) error = -EINVAL;
    if (error < 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        why_not = snd_strerror(error);
        return 0;
    }
    fill_ = std::move(fill);
    period_samples_ = static_cast<int>(period_size);
    // The writer fills a period while the buffer is full: that far ahead of
    // what is heard, at most.
    return static_cast<int>(buffer_size + period_size);
}

void AlsaSoundOutput::Run() {
    running_ = true;
    writer_ = StartHostThread([this] { Write(); });
}

void AlsaSoundOutput::Write() {
    std::vector<int16_t> period(static_cast<size_t>(period_samples_));
    bool lost = false;
    while (running_.load(std::memory_order_relaxed)) {
        // The speaker's fill keeps to the clock, so a lost device still
        // takes its samples in step: the speaker's changes go on being
        // played out, to nowhere, and after the next silence it closes and
        // opens a device anew.
        fill_(period.data(), period_samples_);
        const int16_t* next = period.data();
        snd_pcm_sframes_t left = lost ? 0 : period_samples_;
        while (left > 0 && running_.load(std::memory_order_relaxed)) {
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, next, static_cast<snd_pcm_uframes_t>(left));
            if (written > 0) {
                next += written;
                left -= written;
                continue;
            }
            int error = static_cast<int>(written);
            if (written == 0 || error == -EAGAIN) {
                // The buffer is full: wait for room, never spin.
                error = snd_pcm_wait(pcm_, kLongestWaitMs);
                if (error >= 0) continue;
            }
            // An underrun (the machine held this thread up) or a suspended
            // device: start it again, and the next samples go on in step.
            if (snd_pcm_recover(pcm_, error, 1) < 0) {
                lost = true;
                break;
            }
        }
    }
}

void AlsaSoundOutput::Close() {
    running_ = false;
    if (writer_.joinable()) writer_.join();
    if (!pcm_) return;
    // The last samples given out are let out, for a moment at most: a
    // stalled device is dropped.
    if (snd_pcm_drain(pcm_) == -EAGAIN) {
        const auto give_up = std::chrono::steady_clock::now() + kLongestDrain;
        while (snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

void AlsaSoundOutput::Stop() {
    // ALSA keeps its configuration for the whole process, shared by every
    // output in it: there is nothing of this output's to stop.
}

}  // namespace hosts
