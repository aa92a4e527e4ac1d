#include "hosts/window/linux_sound_presence.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <vector>

namespace hosts {

namespace {

// POSIX calls alone: the look is made again at every try of the device, and
// std::filesystem and iostreams would each bring code of their own into
// memory for it.
class Machine {
public:
    Machine(const std::string& root, const EnvironmentLookup& environment) : root_(root), environment_(environment) {}

    // The variable's value; empty where it is unset.
    std::string Variable(const char* name) const {
        const char* value = environment_(name);
        return value ? value : "";
    }
    bool Set(const char* name) const { return !Variable(name).empty(); }

    bool Exists(const std::string& path) const {
        struct stat status;
        return !path.empty() && stat((root_ + path).c_str(), &status) == 0;
    }
    // The names in the folder; none where it is missing.
    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        DIR* directory = opendir((root_ + folder).c_str());
        if (!directory) return names;
        while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
        closedir(directory);
        return names;
    }
    template <typename Wanted>
    bool AnyEntry(const std::string& folder, Wanted wanted) const {
        const std::vector<std::string> names = Entries(folder);
        return std::any_of(names.begin(), names.end(), wanted);
    }
    // Whether any line of the file, its leading blanks dropped, passes `wanted`.
    template <typename Wanted>
    bool AnyLine(const std::string& path, Wanted wanted) const {
        const std::string text = Read(path);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const size_t first = text.find_first_not_of(" \t", start);
            if (first < end && wanted(text.substr(first, end - first))) return true;
            start = end + 1;
        }
        return false;
    }

    // $XDG_CONFIG_HOME, or ~/.config; empty where neither is known.
    std::string ConfigHome() const {
        if (Set("XDG_CONFIG_HOME")) return Variable("XDG_CONFIG_HOME");
        return Set("HOME") ? Variable("HOME") + "/.config" : "";
    }

private:
    // The file's first 64 KiB (the files looked at are a few lines long).
    std::string Read(const std::string& path) const {
        std::string text;
        const int file = open((root_ + path).c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return text;
        char buffer[4096];
        for (ssize_t got; text.size() < 65536 && (got = read(file, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(got));
        }
        close(file);
        return text;
    }

    const std::string& root_;
    const EnvironmentLookup& environment_;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool NamesDefaultServer(const std::string& line) {
    const std::string key = "default-server";
    if (line.compare(0, key.size(), key) != 0) return false;
    const size_t after = line.find_first_not_of(" \t", key.size());
    return after != std::string::npos && line[after] == '=';
}

bool PulseAudioCouldAnswer(const Machine& machine) {
    if (machine.Set("PULSE_SERVER")) return true;
    // The per-user server's socket, where libpulse looks for it.
    if (machine.Set("PULSE_RUNTIME_PATH") && machine.Exists(machine.Variable("PULSE_RUNTIME_PATH") + "/native")) {
        return true;
    }
    if (machine.Set("XDG_RUNTIME_DIR") && machine.Exists(machine.Variable("XDG_RUNTIME_DIR") + "/pulse/native")) {
        return true;
    }
    const std::string config = machine.ConfigHome().empty() ? "" : machine.ConfigHome() + "/pulse";
    if (!config.empty() && machine.AnyEntry(config, [&](const std::string& name) {
            return EndsWith(name, "-runtime") && machine.Exists(config + "/" + name + "/native");
        })) {
        return true;
    }
    // The system-wide server's socket.
    if (machine.Exists("/run/pulse/native") || machine.Exists("/var/run/pulse/native")) return true;
    // A server named in a client's configuration.
    std::vector<std::string> client_confs = {"/etc/pulse/client.conf"};
    if (machine.Set("PULSE_CLIENTCONFIG")) client_confs.push_back(machine.Variable("PULSE_CLIENTCONFIG"));
    if (!config.empty()) client_confs.push_back(config + "/client.conf");
    if (machine.Set("HOME")) client_confs.push_back(machine.Variable("HOME") + "/.pulse/client.conf");
    for (const std::string& name : machine.Entries("/etc/pulse/client.conf.d")) {
        if (EndsWith(name, ".conf")) client_confs.push_back("/etc/pulse/client.conf.d/" + name);
    }
    for (const std::string& conf : client_confs) {
        if (machine.AnyLine(conf, NamesDefaultServer)) return true;
    }
    // libpulse may start the daemon itself.
    if (machine.Exists("/usr/bin/pulseaudio")) return true;
    // An X display on another host (ssh's forwarding, a thin client): its
    // root window may name the server to play on.
    const std::string display = machine.Variable("DISPLAY");
    const size_t colon = display.rfind(':');
    if (colon != std::string::npos && colon > 0) {
        const std::string host = display.substr(0, colon);
        if (host != "unix" && host.find('/') == std::string::npos) return true;
    }
    return false;
}

bool PipeWireCouldAnswer(const Machine& machine) {
    if (machine.Set("PIPEWIRE_REMOTE")) return true;
    for (const char* folder : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        if (machine.Set(folder) && machine.Exists(machine.Variable(folder) + "/pipewire-0")) return true;
    }
    return false;
}

bool AlsaCouldAnswer(const Machine& machine) {
    // /proc/asound/cards says "--- no soundcards ---" or one entry a card,
    // each led by its number.
    const auto names_a_card = [](const std::string& line) {
        return std::isdigit(static_cast<unsigned char>(line[0])) != 0;
    };
    if (machine.AnyLine("/proc/asound/cards", names_a_card)) return true;
    if (machine.AnyEntry("/dev/snd", [](const std::string& name) {
            return name.compare(0, 4, "pcmC") == 0 && EndsWith(name, "p");
        })) {
        return true;
    }
    if (machine.Set("AUDIODEV") || machine.Set("ALSA_CONFIG_PATH")) return true;
    if (machine.Exists("/etc/asound.conf")) return true;
    if (machine.Set("HOME") && machine.Exists(machine.Variable("HOME") + "/.asoundrc")) return true;
    if (!machine.ConfigHome().empty() && machine.Exists(machine.ConfigHome() + "/alsa/asoundrc")) return true;
    const auto conf = [](const std::string& name) { return EndsWith(name, ".conf"); };
    return machine.AnyEntry("/etc/alsa/conf.d", conf) || machine.AnyEntry("/usr/share/alsa/alsa.conf.d", conf);
}

bool LaterDriversCouldAnswer(const Machine& machine) {
    if (machine.Exists("/dev/dsp") || machine.Set("AUDIODEVICE")) return true;
    // sndiod's sockets: the system's server's folder, or the user's own.
    return machine.Exists("/tmp/sndio") || machine.Exists("/tmp/sndio-" + std::to_string(getuid()));
}

}  // namespace

bool RootWindowNamesPulseServer(const std::string& display) {
    // xcb rather than Xlib: its connection is a few buffers, where Xlib's
    // opening also asks for the keyboard extension and the resources.
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen_number);
    bool named = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
        // An atom no client has made names nothing: no second request then.
        static const char kName[] = "PULSE_SERVER";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
        if (screen.rem > 0 && atom && atom->atom != XCB_ATOM_NONE) {
            // A server's name is text; one 4-byte unit tells whether there is any.
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, screen.data->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                nullptr);
            named = property && property->format == 8 && xcb_get_property_value_length(property) > 0;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return named;
}

bool SoundCouldPlay(const std::string& root, const EnvironmentLookup& environment,
                    const RootWindowLookup& root_window) {
    const Machine machine(root, environment);
    if (machine.Set("SDL_AUDIODRIVER") || PulseAudioCouldAnswer(machine) || PipeWireCouldAnswer(machine) ||
        AlsaCouldAnswer(machine) || LaterDriversCouldAnswer(machine)) {
        return true;
    }
    // libpulse's last place to find a server, and the only one that costs a
    // round trip to a server, so the last looked at.
    return machine.Set("DISPLAY") && root_window(machine.Variable("DISPLAY"));
}

}  // namespace hosts
