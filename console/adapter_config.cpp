#include "adapter_config.h"

#include <array>
#include <utility>

namespace console {

namespace {

AdapterConfig WithCombinationCode(uint8_t code, bool monochrome) {
    AdapterConfig config;
    config.display_combination = true;
    config.display_combination_code = code;
    config.ega_information = true;
    config.ega_monitor = monochrome ? 1 : 0;
    config.equipment_video_mode = monochrome ? 3 : 2;
    config.display = monochrome ? DisplayKind::Monochrome : DisplayKind::Color;
    return config;
}

AdapterConfig WithoutCombinationCode(bool ega, bool monochrome) {
    AdapterConfig config;
    config.display_combination = false;
    config.ega_information = ega;
    config.ega_monitor = monochrome ? 1 : 0;
    config.equipment_video_mode = monochrome ? 3 : 2;
    config.display = monochrome ? DisplayKind::Monochrome : DisplayKind::Color;
    return config;
}

}  // namespace

std::optional<AdapterConfig> AdapterPreset(std::string_view name) {
    // Display combination codes: 08h VGA colour, 07h VGA mono, 0Ch MCGA
    // colour, 0Bh MCGA mono, 00h no display.
    static const std::array<std::pair<std::string_view, AdapterConfig>, 9> kPresets = {{
        {"vga", WithCombinationCode(0x08, false)},
        {"vga-mono", WithCombinationCode(0x07, true)},
        {"mcga", WithCombinationCode(0x0C, false)},
        {"mcga-mono", WithCombinationCode(0x0B, true)},
        {"ega", WithoutCombinationCode(true, false)},
        {"ega-mono", WithoutCombinationCode(true, true)},
        {"cga", WithoutCombinationCode(false, false)},
        {"mda", WithoutCombinationCode(false, true)},
        {"none", WithCombinationCode(0x00, true)},
    }};
    for (const auto& [preset_name, config] : kPresets) {
        if (preset_name == name) return config;
    }
    return std::nullopt;
}

std::string_view AdapterPresetNames() {
    return "vga, vga-mono, mcga, mcga-mono, ega, ega-mono, cga, mda, none";
}

}  // namespace console
