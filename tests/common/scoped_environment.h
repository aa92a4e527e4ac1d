#pragma once

// Variables of the process's environment set or unset for a test, each
// given back as it was before when the scope ends, however the test ends
// (an ASSERT returns early), so no later test runs in what this one made.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sound_test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : before_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    void Set(const std::string& name, const std::string& value) {
        Keep(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Keep(name);
        unsetenv(name.c_str());
    }

private:
    // The value before the scope's first change of it.
    void Keep(const std::string& name) {
        for (const auto& kept : before_) {
            if (kept.first == name) return;
        }
        const char* value = std::getenv(name.c_str());
        before_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

}  // namespace sound_test
