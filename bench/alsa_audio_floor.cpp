// The resident memory that ALSA costs a process by itself: an empty program
// that opens ALSA's default device as the terminal host's speaker opens it
// and plays a second of silence on it, then prints its peak RSS in KiB. The
// terminal host's memory benchmark runs it beside the host, in the same
// environment, so the host's own share of its figure can be read off.

#include <alsa/asoundlib.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

void Quiet(const char*, int, const char*, int, const char*, ...) {}

long PeakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void PlaySilence(snd_pcm_t* pcm, snd_pcm_uframes_t period, long frames) {
    std::vector<int16_t> silence(period, 0);
    while (frames > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, silence.data(), period);
        if (written > 0) {
            frames -= written;
        } else if (written == -EAGAIN || written == 0) {
            snd_pcm_wait(pcm, 50);
        } else if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
            return;
        }
    }
}

}  // namespace

int main() {
    snd_lib_error_set_handler(&Quiet);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0) {
        snd_pcm_uframes_t buffer = 0, period = 0;
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 48000, 1, 21333) == 0 &&
            snd_pcm_get_params(pcm, &buffer, &period) == 0 && period > 0) {
            PlaySilence(pcm, period, 48000);
        }
        snd_pcm_close(pcm);
    }
    std::cout << PeakResidentKib() << '\n';
    return 0;
}
