#pragma once

#include <string_view>

namespace hosts {

// What the live server answers to a request line: only these three
// resources exist, read-only; no path ever reaches a file.
enum class LiveRoute { Page, Screen, Events, NotFound, MethodNotAllowed };

// method and target as the request line has them (the HTTP library has
// parsed the line; a query after '?' is ignored).
LiveRoute RouteOf(std::string_view method, std::string_view target);

}  // namespace hosts
