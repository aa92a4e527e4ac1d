#pragma once

// Where viewers can open the live page: the address the server listens on,
// or, when it listens on every address, one URL for each address of each
// network interface, loopback last.

#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

struct InterfaceAddress {
    std::string interface_name;  // as the system names it: eth0, wlan0, lo
    std::string address;    // numeric, IPv6 without brackets
    bool v6 = false;
    bool loopback = false;
};

// The addresses of the interfaces that are up; empty when the system will
// not say. IPv6 link-local addresses are left out: a browser cannot open
// one without naming its interface, which none accepts in a URL.
std::vector<InterfaceAddress> InterfaceAddresses();

// True for 0.0.0.0 and ::, where the server answers on every interface.
bool ListensEverywhere(const std::string& address);

struct ServeUrl {
    std::string url;
    std::string interface_name;  // empty for a server on one address
};

// The URLs to give for a server at address:port. On :: the server takes
// IPv4 as well (it listens on both), so both families are given.
std::vector<ServeUrl> ServeUrls(const std::string& address, uint16_t port,
                                const std::vector<InterfaceAddress>& interfaces);

}  // namespace hosts
