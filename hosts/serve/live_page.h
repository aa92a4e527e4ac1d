#pragma once

#include <string_view>

namespace hosts {

// The live page, whole: live_page.html with the window's font and the
// look of every attribute written into it when the program is built.
extern const std::string_view kLivePage;

}  // namespace hosts
