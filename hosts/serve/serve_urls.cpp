#include "hosts/serve/serve_urls.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace hosts {

namespace {

std::string UrlOf(const std::string& address, uint16_t port) {
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

}  // namespace

#ifdef _WIN32
std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

std::vector<InterfaceAddress> InterfaceAddresses() {
    std::vector<InterfaceAddress> found;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return found;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        const bool loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            const int family = address->sa_family;
            if (family != AF_INET && family != AF_INET6) continue;
            char text[INET6_ADDRSTRLEN] = {};
            const void* bytes = nullptr;
            if (family == AF_INET) {
                bytes = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
            } else {
                const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
                if (IN6_IS_ADDR_LINKLOCAL(&v6)) continue;
                bytes = &v6;
            }
            if (!inet_ntop(family, bytes, text, sizeof text)) continue;
            found.push_back({Utf8(adapter->FriendlyName), text, family == AF_INET6, loopback});
        }
    }
    return found;
}
#else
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
#endif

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
                if (entry.loopback == loopback && entry.v6 == v6) urls.push_back({UrlOf(entry.address, port), entry.interface_name});
            }
        }
    }
    if (urls.empty()) urls.push_back({UrlOf(address, port), ""});
    return urls;
}

}  // namespace hosts
