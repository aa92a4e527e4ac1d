#pragma once

#include <cstdint>

namespace console {

// A model of the CGA status register, port 3DAh. Time in it moves by one step
// on every read: a scan line is kLineReads reads, the last kHorizontalRetraceReads
// of which are the horizontal retrace (bit 0); after kDisplayLines lines the
// vertical retrace (bits 3 and 0) lasts kVerticalRetraceLines lines.
class RetracePort {
public:
    static constexpr int kLineReads = 8;
    static constexpr int kHorizontalRetraceReads = 2;
    static constexpr int kDisplayLines = 200;
    static constexpr int kVerticalRetraceLines = 62;

    uint8_t Read();

    // Whether a video memory access now would be unseen on the screen: during
    // the vertical retrace, or at the very start of a horizontal retrace (the
    // latest read was the first to see it, and no access has used it yet).
    bool AccessIsSafe() const;
    // Records that an access was made; one access uses up a horizontal retrace.
    void NoteAccess();

    uint64_t Reads() const { return reads_; }

private:
    uint8_t StatusAt(uint64_t step) const;

    uint64_t reads_ = 0;
    uint8_t last_status_ = 0;
    uint8_t previous_status_ = 0;
    bool retrace_used_ = false;
};

}  // namespace console
