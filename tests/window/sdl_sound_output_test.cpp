// The speaker through SDL's audio, as the window host plays it: SDL's disk
// driver writes what it is given to a file as fast as it is asked, so the
// file shows every pulse as the sound card would hear it.

#include "hosts/window/sdl_sound_output.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sound_output_contract.h"

namespace {

using sound_test::SoundOutputContract;
using sound_test::SoundOutputUnderTest;

// SDL's disk driver, with no delay, writes what it is given as fast as it is
// asked.
INSTANTIATE_TEST_SUITE_P(
    Sdl, SoundOutputContract,
    testing::Values(SoundOutputUnderTest{
        "sdl",
        [](const std::string& sound_path) -> std::unique_ptr<hosts::SoundOutput> {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", sound_path.c_str(), 1);
            setenv("SDL_DISKAUDIODELAY", "0", 1);
            return std::make_unique<hosts::SdlSoundOutput>();
        },
        [] {
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio left running";
            unsetenv("SDL_AUDIODRIVER");
            unsetenv("SDL_DISKAUDIOFILE");
            unsetenv("SDL_DISKAUDIODELAY");
        }}));

TEST(SdlSoundOutput, NoSuchDriverGivesSdlsReason) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    hosts::SdlSoundOutput output;
    std::string why_not;
    EXPECT_FALSE(output.Start(why_not));
    EXPECT_FALSE(why_not.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
