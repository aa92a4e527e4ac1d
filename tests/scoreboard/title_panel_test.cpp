#include "scoreboard/title_panel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HalfWidthCase {
    int title_length;
    int half_width;
};

// The window is 40 - HalfWidth to 40 + HalfWidth: at least 41 columns, and
// for long titles three columns of margin beyond half the title.
constexpr HalfWidthCase kCases[] = {
    {0, 20},   // the narrowest window, columns 20 to 60
    {1, 20},
    {34, 20},
    {35, 20},  // 35 / 2 + 3 meets the least width exactly
    {36, 21},
    {37, 21},
    {49, 27},  // the program's title: columns 13 to 67
    {71, 38},  // the longest title whose window and shadow stay on screen
};

TEST(HalfWidth, FollowsTheTitleLength) {
    for (const HalfWidthCase& c : kCases) {
        const std::string title(static_cast<std::size_t>(c.title_length), 'x');
        EXPECT_EQ(scoreboard::HalfWidth(title), c.half_width) << "title of " << c.title_length << " characters";
    }
}

}  // namespace
