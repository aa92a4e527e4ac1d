#pragma once

#include <string_view>

namespace scoreboard {

int HalfWidth(std::string_view title);
void ShowTitlePanel(bool Wait, std::string_view Title);

}  // namespace scoreboard
