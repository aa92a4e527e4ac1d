#pragma once

// What /events sends, as Server-Sent Events (the WHATWG HTML standard's
// text/event-stream): a "screen" event with the whole screen for a viewer
// that comes in, then a "change" event with the runs of cells that changed
// and the cursor, and a "sound" event with the speaker's changes. Data are
// one line of JSON each; cells go as base64 of their video-memory bytes
// (character, attribute).

#include <string>
#include <string_view>
#include <vector>

#include "console/cell_look.h"
#include "console/host.h"
#include "hosts/serve/screen_feed.h"

namespace hosts {

// Asks the browser to come back this soon after the stream ends.
inline constexpr std::string_view kEventStreamStart = "retry: 1000\n\n";
// Sent after each second in which no other event was: it keeps proxies from
// closing a quiet stream, and tells a page that the program is there (a page
// cannot see comments) even while its board stands still.
inline constexpr std::string_view kKeepAliveEvent = "event: alive\ndata: {}\n\n";

std::string EncodeScreenEvent(const ScreenCopy& screen);
// Empty when the two screens look the same.
std::string EncodeChangeEvent(const ScreenCopy& before, const ScreenCopy& after);
// Times in milliseconds of the host's clock; a frequency of 0 is the speaker off.
std::string EncodeSoundEvent(const std::vector<console::ToneEvent>& tones);

void AppendBase64(std::string& out, const uint8_t* bytes, size_t size);

}  // namespace hosts
