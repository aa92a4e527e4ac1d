// Whether anything could sound, over machines laid out in a folder of their
// own: each case's files under a fresh root, its environment given whole;
// and a local X display's root window asked in a private Xvfb.

#include "hosts/window/linux_sound_presence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/x11/x_session.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // path under the root: contents ("/" at the end: a folder)
    std::map<std::string, std::string> environment;
    bool could_play;  // whatever a local display's root window says
};

// A desktop's user with nothing running: the runtime folder and the home
// exist, the display is local.
const std::map<std::string, std::string> kUser = {
    {"HOME", "/home/user"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"DISPLAY", ":0"}};
const std::map<std::string, std::string> kUserFolders = {{"/home/user/", ""}, {"/run/user/1000/", ""}};

std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [key, value] : more) base[key] = value;
    return base;
}

const char kPulseClientConf[] =
    "## Configuration file for PulseAudio clients.\n"
    "; default-server =\n"
    "# default-server = tcp:elsewhere\n"
    "; autospawn = yes\n";

TEST(SoundCouldPlay, LooksWhereSdlsDriversWouldReach) {
    const std::vector<Case> cases = {
        {"nothing at all", {}, {}, false},
        {"a user's folders, nothing in them", kUserFolders, kUser, false},
        {"alsa-lib and libpulse's own files, no card",
         With(kUserFolders, {{"/proc/asound/cards", "--- no soundcards ---\n"},
                             {"/dev/snd/timer", ""},
                             {"/dev/snd/seq", ""},
                             {"/usr/share/alsa/alsa.conf", "pcm.!default { }\n"},
                             {"/etc/pulse/client.conf", kPulseClientConf},
                             {"/etc/alsa/conf.d/99-pulseaudio-default.conf.example", ""},
                             {"/home/user/.config/pulse/0123-runtime/", ""}}),
         kUser, false},
        {"a card", {{"/proc/asound/cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"}}, kUser, true},
        {"a playback device, its card's list hidden (a container)",
         {{"/proc/asound/", ""}, {"/dev/snd/pcmC1D0p", ""}}, kUser, true},
        {"a capture device alone", {{"/dev/snd/pcmC0D0c", ""}, {"/dev/snd/controlC0", ""}}, kUser, false},
        {"PulseAudio's socket", With(kUserFolders, {{"/run/user/1000/pulse/native", ""}}), kUser, true},
        {"PulseAudio's folder without its socket", With(kUserFolders, {{"/run/user/1000/pulse/", ""}}), kUser,
         false},
        {"PulseAudio's socket in PULSE_RUNTIME_PATH", {{"/tmp/pa/native", ""}},
         With(kUser, {{"PULSE_RUNTIME_PATH", "/tmp/pa"}}), true},
        {"PulseAudio's socket in the config folder, no runtime folder",
         {{"/home/user/.config/pulse/0123-runtime/native", ""}}, {{"HOME", "/home/user"}}, true},
        {"PulseAudio's socket in XDG_CONFIG_HOME", {{"/cfg/pulse/0123-runtime/native", ""}},
         {{"XDG_CONFIG_HOME", "/cfg"}}, true},
        {"the system-wide PulseAudio", {{"/run/pulse/native", ""}}, kUser, true},
        {"PULSE_SERVER", {}, With(kUser, {{"PULSE_SERVER", "tcp:mixer.local"}}), true},
        {"a client.conf naming a server", {{"/etc/pulse/client.conf", "default-server = tcp:mixer.local\n"}}, kUser,
         true},
        {"a user's client.conf naming a server",
         {{"/home/user/.config/pulse/client.conf", "  default-server=unix:/srv/pulse\n"}}, kUser, true},
        {"a client.conf.d file naming a server", {{"/etc/pulse/client.conf.d/50-remote.conf", "default-server = x\n"}},
         kUser, true},
        {"PulseAudio's daemon installed (it may start itself)", {{"/usr/bin/pulseaudio", ""}}, kUser, true},
        {"an X display on another host", {}, With(kUser, {{"DISPLAY", "localhost:10.0"}}), true},
        {"a local X display by its socket", {}, With(kUser, {{"DISPLAY", "unix:0"}}), false},
        {"PipeWire's socket", With(kUserFolders, {{"/run/user/1000/pipewire-0", ""}}), kUser, true},
        {"PipeWire's socket in PIPEWIRE_RUNTIME_DIR", {{"/srv/pw/pipewire-0", ""}},
         {{"PIPEWIRE_RUNTIME_DIR", "/srv/pw"}}, true},
        {"PIPEWIRE_REMOTE", {}, With(kUser, {{"PIPEWIRE_REMOTE", "pipewire-1"}}), true},
        {"/etc/asound.conf", {{"/etc/asound.conf", "pcm.!default bluealsa\n"}}, kUser, true},
        {"a user's .asoundrc", {{"/home/user/.asoundrc", ""}}, kUser, true},
        {"a user's asoundrc in the config folder", {{"/home/user/.config/alsa/asoundrc", ""}}, kUser, true},
        {"an ALSA conf.d file", {{"/etc/alsa/conf.d/99-pipewire-default.conf", ""}}, kUser, true},
        {"alsa-lib's own conf.d file", {{"/usr/share/alsa/alsa.conf.d/50-jack.conf", ""}}, kUser, true},
        {"ALSA_CONFIG_PATH", {}, With(kUser, {{"ALSA_CONFIG_PATH", "/srv/asound.conf"}}), true},
        {"AUDIODEV (SDL's ALSA device)", {}, With(kUser, {{"AUDIODEV", "hw:1"}}), true},
        {"an OSS device", {{"/dev/dsp", ""}}, kUser, true},
        {"sndio's server", {{"/tmp/sndio/sock0", ""}}, kUser, true},
        {"a user's sndio server", {{"/tmp/sndio-" + std::to_string(getuid()) + "/sock0", ""}}, kUser, true},
        {"AUDIODEVICE (sndio's device)", {}, With(kUser, {{"AUDIODEVICE", "snd@mixer/0"}}), true},
        {"SDL_AUDIODRIVER, whatever it names", {}, With(kUser, {{"SDL_AUDIODRIVER", "dummy"}}), true},
        {"an empty variable is unset", {}, With(kUser, {{"SDL_AUDIODRIVER", ""}, {"PULSE_SERVER", ""}}), false},
    };
    const fs::path base = fs::temp_directory_path() / ("linux_sound_presence_test_" + std::to_string(getpid()));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = base / std::to_string(number++);
        fs::create_directories(root);
        for (const auto& [path, contents] : c.files) {
            const fs::path at = root / path.substr(1);
            if (path.back() == '/') {
                fs::create_directories(at);
                continue;
            }
            fs::create_directories(at.parent_path());
            std::ofstream(at) << contents;
        }
        const auto lookup = [&c](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        // The display is asked only where nothing else could sound, and
        // then its root window decides.
        const std::string display = lookup("DISPLAY") ? lookup("DISPLAY") : "";
        const std::string asked_for = c.could_play ? "" : display;
        for (bool root_names_server : {false, true}) {
            SCOPED_TRACE(root_names_server ? "the root window names a server" : "the root window names none");
            std::string asked;
            const auto root_window = [&](const std::string& name) {
                asked = name;
                return root_names_server;
            };
            EXPECT_EQ(hosts::SoundCouldPlay(root.string(), lookup, root_window),
                      c.could_play || (root_names_server && !display.empty()));
            EXPECT_EQ(asked, asked_for);
        }
    }
    fs::remove_all(base);
}

// The root window's PULSE_SERVER as start-pulseaudio-x11 sets it (through
// xprop, as another client): text names a server; none, or empty, names none.
TEST(SoundCouldPlay, ReadsTheServerALocalDisplaysRootWindowNames) {
    std::string display;
    {
        support::XSession x(320, 200);
        ASSERT_TRUE(x.Ok());
        display = x.DisplayName();
        const auto xprop = [&](const std::string& what) {
            return std::system(("xprop -display " + display + " -root " + what).c_str());
        };
        EXPECT_FALSE(hosts::RootWindowNamesPulseServer(display)) << "a fresh display";
        ASSERT_EQ(xprop("-f PULSE_SERVER 8s -set PULSE_SERVER tcp:mixer.local"), 0);
        EXPECT_TRUE(hosts::RootWindowNamesPulseServer(display));
        EXPECT_TRUE(hosts::RootWindowNamesPulseServer(display + ".0")) << "the screen named";
        // The whole look, on a machine with nothing else.
        const auto environment = [&](const char* name) {
            return std::string(name) == "DISPLAY" ? display.c_str() : nullptr;
        };
        EXPECT_TRUE(hosts::SoundCouldPlay("/nonexistent", environment));
        ASSERT_EQ(xprop("-f PULSE_SERVER 8s -set PULSE_SERVER ''"), 0);
        EXPECT_FALSE(hosts::RootWindowNamesPulseServer(display)) << "an empty name";
        ASSERT_EQ(xprop("-remove PULSE_SERVER"), 0);
        EXPECT_FALSE(hosts::RootWindowNamesPulseServer(display)) << "the property removed, its name kept";
        EXPECT_FALSE(hosts::SoundCouldPlay("/nonexistent", environment));
    }
    EXPECT_FALSE(hosts::RootWindowNamesPulseServer(display)) << "the display gone";
    EXPECT_FALSE(hosts::RootWindowNamesPulseServer("no display at all"));
}

}  // namespace
