#include "hosts/window/sdl_sound_output.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>

#ifdef __linux__
#include "hosts/window/linux_sound_presence.h"
#endif

namespace hosts {

namespace {

// SDL counts its subsystems' users without locks: two speakers' threads (a
// test makes two at once) must not start or stop SDL's audio together.
std::mutex sdl_subsystems;

}  // namespace

SdlSoundOutput::SdlSoundOutput(std::string root) : root_(std::move(root)) {
    // SDL's handlers would turn SIGINT and SIGTERM into a quit nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool SdlSoundOutput::Start(std::string& why_not) {
#ifdef __linux__
    // SDL's start would touch PulseAudio's and ALSA's code and heap (about a
    // megabyte kept for the program's life) only to find nothing to open.
    nothing_to_open_ = !SoundCouldPlay(root_, std::getenv);
    if (nothing_to_open_) return true;
#endif
    std::lock_guard subsystems(sdl_subsystems);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    why_not = SDL_GetError();
    // SDL keeps per-thread data (its error text) for a thread it did not make.
    SDL_TLSCleanup();
    return false;
}

int SdlSoundOutput::Open(int rate_hz, int buffer_samples, Fill fill, std::string& why_not) {
    if (nothing_to_open_) {
        why_not = "no sound card and no sound server";
        return 0;
    }
    fill_ = std::move(fill);
    SDL_AudioSpec wanted{};
    wanted.freq = rate_hz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(buffer_samples);
    wanted.callback = &SdlSoundOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts from the format asked for to whatever the device takes.
    // A device opens paused: the speaker lines its wave up before it runs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        why_not = SDL_GetError();
        return 0;
    }
    // SDL's buffer, and about as much again in the device beneath it.
    return 2 * obtained.samples;
}

void SdlSoundOutput::Run() { SDL_PauseAudioDevice(device_, 0); }

void SdlSoundOutput::Close() {
    // Waits for a callback that is running.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlSoundOutput::Stop() {
    if (nothing_to_open_) return;
    {
        std::lock_guard subsystems(sdl_subsystems);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_TLSCleanup();
}

void SdlSoundOutput::Callback(void* self, uint8_t* stream, int length_bytes) {
    static_cast<SdlSoundOutput*>(self)->fill_(reinterpret_cast<int16_t*>(stream),
                                              length_bytes / static_cast<int>(sizeof(int16_t)));
}

}  // namespace hosts
