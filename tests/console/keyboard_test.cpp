#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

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

// A scoring tap came with keys when a key came in the same pump of the
// host's input, before or after it, and also when the full buffer dropped
// that key; never with keys of another pump. Moved on after a hold-up, it
// keeps the company it came in, whatever came in the pump it is moved in.
TEST(Keyboard, ATapCameWithTheKeysOfItsOwnPump) {
    struct Case {
        const char* what;
        std::string pumps;  // k a key, t the tap, f keys until the buffer is full; | a new pump
        bool with_keys;
    };
    const Case cases[] = {
        {"alone", "t", false},
        {"after a key", "kt", true},
        {"before a key", "tk", true},
        {"a pump after a key", "k|t", false},
        {"a pump before a key", "t|k", false},
        {"a new tap alone after one with keys", "kt|t", false},
        {"with a key the full buffer dropped", "f|kt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keyboard keyboard;
        keyboard.StartPump();
        for (char step : c.pumps) {
            if (step == '|') keyboard.StartPump();
            if (step == 'k') keyboard.Push({'x', 45});
            if (step == 't') keyboard.TapShift(console::shift_bit::kLeftShift);
            if (step == 'f') {  // fills the buffer
                while (keyboard.Push({'x', 45})) {
                }
            }
        }
        // Moved on after a hold-up into a keyboard whose own pump gave a key.
        Keyboard moved;
        moved.StartPump();
        moved.Push({'y', 21});
        moved.TakeAllFrom(keyboard);
        auto tap = moved.TakeTap();
        ASSERT_TRUE(tap);
        EXPECT_EQ(tap->bits, console::shift_bit::kLeftShift);
        EXPECT_EQ(tap->with_keys, c.with_keys);
        EXPECT_FALSE(moved.TakeTap()) << "taken";
    }
}

}  // namespace
