#include "hosts/serve/serve_urls.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace hosts {

namespace {

std::string UrlOf(const std::string& address, uint16_t port) {
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

}  // namespace

std::vector<InterfaceAddress> InterfaceAddresses() {
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP)) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* bytes = nullptr;
        if (family == AF_INET) {
            bytes = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        } else {
            const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_LINKLOCAL(&address)) continue;
            bytes = &address;
        }
        if (!inet_ntop(family, bytes, text, sizeof text)) continue;
        found.push_back({entry->ifa_name, text, family == AF_INET6, (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(list);
    return found;
}

bool ListensEverywhere(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

std::vector<ServeUrl> ServeUrls(const std::string& address, uint16_t port,
                                const std::vector<InterfaceAddress>& interfaces) {
    std::vector<ServeUrl> urls;
    if (!ListensEverywhere(address)) {
        urls.push_back({UrlOf(address, port), ""});
        return urls;
    }
    const bool both_families = address == "::";
    // The networks' addresses first, IPv4 before IPv6; this machine's own last.
    for (const bool loopback : {false, true}) {
        for (const bool v6 : {false, true}) {
            if (v6 && !both_families) continue;
            for (const InterfaceAddress& entry : interfaces) {
                if (entry.loopback == loopback && entry.v6 == v6) urls.push_back({UrlOf(entry.address, port), entry.interface});
            }
        }
    }
    if (urls.empty()) urls.push_back({UrlOf(address, port), ""});
    return urls;
}

}  // namespace hosts
