// Any bytes as terminal input, fed in pieces: the decoder must never crash,
// hang or keep more than one sequence's worth of bytes, and whatever it was
// fed, losing focus or releasing the modifier keys leaves none held.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_input.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

uint8_t ShiftAfter(hosts::ModifierState& state, hosts::TerminalInputDecoder& decoder, std::string_view bytes) {
    std::vector<hosts::TerminalEvent> events;
    decoder.Feed(bytes, events);
    decoder.Flush(events);
    for (const auto& event : events) state.Apply(event);
    return state.ShiftByte();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces, as reads may cut them.
    const size_t piece = 1 + data[0] % 16;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    hosts::TerminalInputDecoder decoder;
    hosts::ModifierState state;
    std::vector<hosts::TerminalEvent> events;
    for (size_t at = 0; at < input.size(); at += piece) {
        decoder.Feed(input.substr(at, piece), events);
        Check(decoder.PendingBytes() <= hosts::TerminalInputDecoder::kLongestSequence + 4);
    }
    decoder.Flush(events);
    Check(!decoder.HasPending());
    for (const auto& event : events) {
        state.Apply(event);
        if (event.kind == hosts::TerminalEvent::Kind::Key) Check(!(event.key.ch == 0 && event.key.scan == 0));
    }

    hosts::ModifierState after_focus = state;
    Check((ShiftAfter(after_focus, decoder, "\x1b[O") & 0x0F) == 0);
    hosts::ModifierState after_releases = state;
    Check((ShiftAfter(after_releases, decoder,
                      "\x1b[57441;1:3u\x1b[57447;1:3u\x1b[57442;1:3u\x1b[57448;1:3u\x1b[57443;1:3u\x1b[57449;1:3u") &
           0x0F) == 0);
    return 0;
}
