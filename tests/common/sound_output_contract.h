#pragma once

// What every sound output beneath the speaker promises, run against each
// output by its own test: the buzzer's sweeps, played in real time, reach a
// device that takes samples as fast as it is asked with every pulse exactly
// 2 ms, and no further ahead of the clock than the speaker lets it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "hosts/common/sound_output.h"
#include "scoped_environment.h"

namespace sound_test {

struct SoundOutputUnderTest {
    std::string name;
    // A new output whose default device writes raw 16-bit samples at
    // 48 kHz to `sound_path` with no pacing of its own; what it sets in the
    // environment for that goes back as it was after the test.
    std::function<std::unique_ptr<hosts::SoundOutput>(const std::string& sound_path, ScopedEnvironment& environment)>
        to_file;
    // Run after the speaker is gone, whatever the test's end: checks that
    // the output let its sound system go, and removes what to_file wrote.
    std::function<void()> released = [] {};
};

inline std::ostream& operator<<(std::ostream& out, const SoundOutputUnderTest& output) {
    return out << output.name;
}

class SoundOutputContract : public testing::TestWithParam<SoundOutputUnderTest> {
public:
    SoundOutputContract();

protected:
    void TearDown() override;
    ScopedEnvironment environment_;
    const std::string sound_path_;
};

}  // namespace sound_test
