#pragma once

#include <cstdint>
#include <string>

namespace hosts {

// Where the live server listens: 127.0.0.1:8025 ("80x25") unless
// --serve=ADDRESS:PORT says otherwise.
struct ServeAddress {
    std::string address = "127.0.0.1";  // a numeric IPv4 or IPv6 address
    uint16_t port = 8025;               // 0: one the system chooses
};

}  // namespace hosts
