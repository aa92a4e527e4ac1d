#include "hosts/serve/live_routes.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <array>
#include <cstring>
#include <string>

namespace hosts {

namespace {

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A numeric address as its bytes: 4 for IPv4, 16 for IPv6, 0 for neither.
struct NumericAddress {
    std::array<unsigned char, 16> bytes{};
    int size = 0;

    bool Loopback() const {
        if (size == 4) return bytes[0] == 127;
        if (size != 16) return false;
        static constexpr unsigned char kV6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        static constexpr unsigned char kV4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        return std::memcmp(bytes.data(), kV6Loopback, 16) == 0 ||
               (std::memcmp(bytes.data(), kV4Mapped, 12) == 0 && bytes[12] == 127);
    }
    bool operator==(const NumericAddress& other) const { return size == other.size && bytes == other.bytes; }
};

NumericAddress ParseAddress(std::string_view text, int family) {
    NumericAddress address;
    if (text.size() > 45) return address;
    const std::string terminated(text);
    if (inet_pton(family, terminated.c_str(), address.bytes.data()) == 1) address.size = family == AF_INET ? 4 : 16;
    return address;
}

// The weight of one Accept-Encoding member ("gzip;q=0.5"), 1 when none is given.
double WeightOf(std::string_view parameters) {
    const size_t q = parameters.find("q=");
    if (q == std::string_view::npos) return 1.0;
    const std::string value(Trimmed(parameters.substr(q + 2)));
    return value.empty() ? 0.0 : std::strtod(value.c_str(), nullptr);
}

}  // namespace

LiveRoute RouteOf(std::string_view method, std::string_view target) {
    // Methods are case-sensitive (RFC 9110, 9.1).
    if (method != "GET" && method != "HEAD") return LiveRoute::MethodNotAllowed;
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/") return LiveRoute::Page;
    if (path == "/screen") return LiveRoute::Screen;
    if (path == "/events") return LiveRoute::Events;
    return LiveRoute::NotFound;
}

bool HostAllowed(std::string_view host, std::string_view bound_address, uint16_t port) {
    const bool bound_v6 = bound_address.find(':') != std::string_view::npos;
    const NumericAddress bound = ParseAddress(bound_address, bound_v6 ? AF_INET6 : AF_INET);
    if (!bound.Loopback()) return true;

    // host is uri-host [ ":" port ] (RFC 9110, 7.2), an IPv6 literal in brackets.
    std::string_view name = host;
    std::string_view port_text;
    bool bracketed = false;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        name = host.substr(1, close - 1);
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port_text = rest.substr(1);
            if (port_text.empty()) return false;
        }
        bracketed = true;
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port_text = host.substr(colon + 1);
        if (port_text.empty()) return false;
    }
    if (!port_text.empty() && port_text != std::to_string(port)) return false;

    if (bracketed) {
        const NumericAddress address = ParseAddress(name, AF_INET6);
        return address.size != 0 && (address.Loopback() || address == bound);
    }
    if (EqualsIgnoringCase(name, "localhost")) return true;
    const NumericAddress address = ParseAddress(name, AF_INET);
    return address.size != 0 && (address.Loopback() || address == bound);
}

bool AcceptsGzip(std::string_view accept_encoding) {
    double gzip = -1;
    double any = -1;
    while (!accept_encoding.empty()) {
        const size_t comma = accept_encoding.find(',');
        const std::string_view member = accept_encoding.substr(0, comma);
        accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
        const size_t semicolon = member.find(';');
        const std::string_view coding = Trimmed(member.substr(0, semicolon));
        const double weight = semicolon == std::string_view::npos ? 1.0 : WeightOf(member.substr(semicolon + 1));
        if (EqualsIgnoringCase(coding, "gzip") || EqualsIgnoringCase(coding, "x-gzip")) gzip = weight;
        else if (coding == "*") any = weight;
    }
    return gzip >= 0 ? gzip > 0 : any > 0;
}

bool NamesEntityTag(std::string_view if_none_match, std::string_view entity_tag) {
    while (!if_none_match.empty()) {
        const size_t comma = if_none_match.find(',');
        std::string_view member = Trimmed(if_none_match.substr(0, comma));
        if_none_match = comma == std::string_view::npos ? std::string_view{} : if_none_match.substr(comma + 1);
        if (member == "*") return true;
        if (member.substr(0, 2) == "W/") member.remove_prefix(2);
        if (member == entity_tag) return true;
    }
    return false;
}

}  // namespace hosts
