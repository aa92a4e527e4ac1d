#pragma once

#include <string_view>

namespace hosts {

// The live page, whole: live_page.html with the window's font and the
// look of every attribute written into it when the program is built.
extern const std::string_view kLivePage;
// The same page compressed in gzip's format, once, when it is built.
extern const std::string_view kLivePageGzip;
// The entity tags of the two forms (RFC 9110, 8.8.3), so that a browser's
// repeat visit is answered 304 with nothing to send again.
extern const std::string_view kLivePageTag;
extern const std::string_view kLivePageGzipTag;

}  // namespace hosts
