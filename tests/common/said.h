#pragma once

// What a speaker says to the operator (its one line about a missing sound
// device), collected from whichever thread says it.

#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/speaker.h"

namespace sound_test {

class Said {
public:
    // The speaker's Say; the collector outlives the speaker.
    hosts::Speaker::Say Taker() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace sound_test
