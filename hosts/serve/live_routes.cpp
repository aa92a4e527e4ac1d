#include "hosts/serve/live_routes.h"

namespace hosts {

LiveRoute RouteOf(std::string_view method, std::string_view target) {
    // Methods are case-sensitive (RFC 9110, 9.1).
    if (method != "GET" && method != "HEAD") return LiveRoute::MethodNotAllowed;
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/") return LiveRoute::Page;
    if (path == "/screen") return LiveRoute::Screen;
    if (path == "/events") return LiveRoute::Events;
    return LiveRoute::NotFound;
}

}  // namespace hosts
