// The resident memory that SDL's audio costs a process by itself: an empty
// program that starts SDL's audio and plays a second of silence on a device
// opened as the speaker opens its own, then prints its peak RSS in KiB. The
// terminal host's memory benchmark runs it beside the host, in the same
// environment, so the host's own share of its figure can be read off.

#include <SDL.h>

#include <fstream>
#include <iostream>
#include <string>

namespace {

void Silence(void*, Uint8* stream, int length) { SDL_memset(stream, 0, static_cast<size_t>(length)); }

long PeakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

int main() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = 48000;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 512;
        wanted.callback = &Silence;
        SDL_AudioSpec obtained{};
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (device != 0) {
            SDL_PauseAudioDevice(device, 0);
            SDL_Delay(1000);
            SDL_CloseAudioDevice(device);
        }
    }
    std::cout << PeakResidentKib() << '\n';
    SDL_Quit();
    return 0;
}
