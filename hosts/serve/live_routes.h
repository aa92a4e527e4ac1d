#pragma once

#include <cstdint>
#include <string_view>

namespace hosts {

// What the live server answers to a request line: only these three
// resources exist, read-only; no path ever reaches a file.
enum class LiveRoute { Page, Screen, Events, NotFound, MethodNotAllowed };

// method and target as the request line has them (the HTTP library has
// parsed the line; a query after '?' is ignored).
LiveRoute RouteOf(std::string_view method, std::string_view target);

// Whether a server listening on bound_address (numeric, IPv6 without
// brackets) at port answers a request whose Host field is host. On a
// loopback address only this machine's own names are answered (localhost,
// a loopback address, the bound address; each with or without the port),
// so that a page of another site whose name is made to point here (DNS
// rebinding) cannot read the board through a browser on this machine. On
// any other address every name is answered.
bool HostAllowed(std::string_view host, std::string_view bound_address, uint16_t port);

// Whether an Accept-Encoding field value accepts gzip (RFC 9110, 12.5.3):
// gzip, x-gzip or * with a weight above 0, gzip's own weight first.
bool AcceptsGzip(std::string_view accept_encoding);

// Whether an If-None-Match field value names entity_tag (RFC 9110, 13.1.2:
// the weak comparison, so W/ is ignored; * names any).
bool NamesEntityTag(std::string_view if_none_match, std::string_view entity_tag);

}  // namespace hosts
