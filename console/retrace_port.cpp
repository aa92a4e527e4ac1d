#include "retrace_port.h"

namespace console {

namespace {
constexpr uint8_t kDisplayEnableOff = 0x01;  // bit 0: horizontal or vertical retrace
constexpr uint8_t kVerticalRetrace = 0x08;   // bit 3
constexpr uint64_t kFrameReads =
    static_cast<uint64_t>(RetracePort::kLineReads) *
    (RetracePort::kDisplayLines + RetracePort::kVerticalRetraceLines);
}  // namespace

uint8_t RetracePort::StatusAt(uint64_t step) const {
    uint64_t in_frame = step % kFrameReads;
    uint64_t line = in_frame / kLineReads;
    uint64_t in_line = in_frame % kLineReads;
    if (line >= static_cast<uint64_t>(kDisplayLines)) return kDisplayEnableOff | kVerticalRetrace;
    if (in_line >= static_cast<uint64_t>(kLineReads - kHorizontalRetraceReads)) return kDisplayEnableOff;
    return 0;
}

uint8_t RetracePort::Read() {
    previous_status_ = last_status_;
    last_status_ = StatusAt(reads_++);
    retrace_used_ = false;
    return last_status_;
}

bool RetracePort::AccessIsSafe() const {
    if (reads_ == 0) return false;
    if (last_status_ & kVerticalRetrace) return true;
    bool retrace_just_began = (last_status_ & kDisplayEnableOff) && !(previous_status_ & kDisplayEnableOff);
    return retrace_just_began && !retrace_used_;
}

void RetracePort::NoteAccess() {
    if (!(last_status_ & kVerticalRetrace)) retrace_used_ = true;
}

}  // namespace console
