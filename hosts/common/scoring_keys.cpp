#include "hosts/common/scoring_keys.h"

#include <array>

#include "console/keyboard.h"

namespace hosts {

uint8_t ScoringShiftOf(console::Keystroke key) {
    using console::KeyModifier;
    using console::NamedKey;
    using namespace console::shift_bit;
    struct ScoringKey {
        NamedKey key;
        uint8_t shift;
    };
    static constexpr std::array<ScoringKey, 4> kKeys = {{
        {NamedKey::Ins, kLeftShift},
        {NamedKey::Del, kLeftShift | kCtrl},
        {NamedKey::PgUp, kRightShift},
        {NamedKey::PgDn, kRightShift | kCtrl},
    }};
    if (key.ch != 0) return 0;
    for (const ScoringKey& scoring : kKeys) {
        for (KeyModifier modifier : {KeyModifier::None, KeyModifier::Ctrl, KeyModifier::Alt}) {
            if (console::EditingKey(scoring.key, modifier) == key) return scoring.shift;
        }
    }
    return 0;
}

}  // namespace hosts
