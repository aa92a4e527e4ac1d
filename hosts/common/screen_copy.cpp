#include "hosts/common/screen_copy.h"

#include <algorithm>

namespace hosts {

void ScreenCopy::CopyFrom(const console::TextScreen& screen) {
    std::copy(screen.cells, screen.cells + console::TextScreen::kBytes, cells.begin());
    shown = screen;
    shown.cells = nullptr;
    shown.board_beneath = nullptr;
}

console::TextScreen ScreenCopy::View() const {
    console::TextScreen view = shown;
    view.cells = cells.data();
    return view;
}

}  // namespace hosts
