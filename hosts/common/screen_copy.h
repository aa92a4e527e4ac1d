#pragma once

// A host's own copy of what the emulated PC shows, so that it can be drawn,
// compared, sent or read after the PC has moved on or is gone.

#include <array>
#include <cstdint>

#include "console/host.h"

namespace hosts {

// The cells and the rest of the screen, owned by whoever holds the copy.
// Invariant: `shown` points into nothing (its cells and board beneath stay
// null), so that no copy points into the PC's memory or into another
// copy's cells, however it is copied about; View() gives one that points
// at this copy's cells.
struct ScreenCopy {
    std::array<uint8_t, console::TextScreen::kBytes> cells{};
    console::TextScreen shown;

    // Copies the screen whole, so that nothing the PC shows is left behind,
    // but never what lies beneath it: which board a host shows is its own
    // choice (the hall's view) before it copies.
    void CopyFrom(const console::TextScreen& screen);
    // A view of this copy; valid while the copy lives.
    console::TextScreen View() const;
};

}  // namespace hosts
