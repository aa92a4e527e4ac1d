#include "console/keyboard.h"

#include <gtest/gtest.h>

namespace {

using console::Keyboard;
using console::Keystroke;

// A full buffer keeps what it holds and drops the new key, as the BIOS does:
// the oldest keys are the operator's earliest commands.
TEST(Keyboard, AFullBufferDropsTheNewKeyAndKeepsTheOldest) {
    Keyboard keyboard;
    for (int i = 0; i < Keyboard::kCapacity; ++i) {
        EXPECT_TRUE(keyboard.Push({static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i)})) << i;
    }
    EXPECT_FALSE(keyboard.Push({'!', 99}));
    EXPECT_EQ(keyboard.Count(), Keyboard::kCapacity);
    for (int i = 0; i < Keyboard::kCapacity; ++i) {
        auto key = keyboard.Take();
        ASSERT_TRUE(key) << i;
        EXPECT_EQ(key->scan, i);
    }
    EXPECT_TRUE(keyboard.Empty());
}

}  // namespace
