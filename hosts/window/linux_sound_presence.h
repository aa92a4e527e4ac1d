#pragma once

// Whether anything on a Linux machine could sound if SDL's audio started with
// its own choice of driver, found out without starting it: SDL's start tries
// PulseAudio, then ALSA, and touches about a megabyte of their libraries'
// code and heap even where neither has anything to open (most test rigs, a
// container). A cheap look at the places those drivers would reach lets the
// speaker count such a machine as having no device, and look again at its
// next try.
//
// Counts as something that could sound (any one is enough; a false "yes"
// only costs SDL's start, a false "no" would silence the buzzer, so every
// doubt is a yes):
//  - SDL_AUDIODRIVER set: the user asked for a driver
//  - PulseAudio (or PipeWire's pulse server): PULSE_SERVER set, a server's
//    socket in the runtime folder (PULSE_RUNTIME_PATH, XDG_RUNTIME_DIR/pulse,
//    or the config folder's "-runtime" one), the system-wide socket, a
//    default-server in a client.conf, the daemon installed (libpulse may
//    start it), an X display on another host (its root window may name
//    a server), or, where nothing else answered, a local X display whose
//    root window names one (PULSE_SERVER, as start-pulseaudio-x11 leaves it)
//  - PipeWire: PIPEWIRE_REMOTE set or its socket (ALSA's plugin reaches it)
//  - ALSA: a card in /proc/asound/cards or a playback device in /dev/snd,
//    AUDIODEV set (SDL's ALSA device), or any ALSA configuration beyond
//    alsa-lib's own (ALSA_CONFIG_PATH, asound.conf, an asoundrc, a conf.d
//    file), which may point the default device at a plugin or a server
//  - the drivers SDL tries after ALSA: an OSS device (/dev/dsp), sndio's
//    server (AUDIODEVICE set, its sockets' folder in /tmp)
//
// Usage:
//     if (!hosts::SoundCouldPlay("", std::getenv)) ...   // nothing could sound

#include <functional>
#include <string>

namespace hosts {

// An environment variable's value, or null where it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Whether the root window of the X display named (as DISPLAY names it)
// names a PulseAudio server.
using RootWindowLookup = std::function<bool(const std::string& display)>;

// Asks the display itself: one connection, its PULSE_SERVER property read
// on the display's screen's root window; false where the display cannot be
// reached.
bool RootWindowNamesPulseServer(const std::string& display);

// root: the folder every path is read under ("" for the machine's own "/"),
// those named by the environment too, so a test can lay out a machine of
// its own; root_window: how a local X display is asked, asked only when
// nothing else could sound and DISPLAY is set.
bool SoundCouldPlay(const std::string& root, const EnvironmentLookup& environment,
                    const RootWindowLookup& root_window = RootWindowNamesPulseServer);

}  // namespace hosts
