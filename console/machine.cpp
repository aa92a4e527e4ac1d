#include "machine.h"

#include <algorithm>

#include "ctrl_break.h"

namespace console {

namespace {

Machine* current_machine = nullptr;

// The deadline of a wait for a key alone: long, yet small enough for any
// host to turn into a timeout without overflow; the wait is simply repeated.
constexpr std::chrono::nanoseconds kNoDeadline = std::chrono::hours(1);

constexpr uint8_t kTimerHzDivisorLowestHz = 19;  // 1193182 / 19 still fits 16 bits
constexpr uint8_t kCursorHiddenBit = 0x20;

}  // namespace

Machine& ThePc() { return *current_machine; }

MachineScope::MachineScope(Machine& machine) : previous_(current_machine) {
    current_machine = &machine;
}

MachineScope::~MachineScope() { current_machine = previous_; }

void CallBios(uint8_t interrupt, Registers& registers) { ThePc().CallBios(interrupt, registers); }

Machine::Machine(Host& host, Options options)
    : host_(host), options_(std::move(options)), clock_(options_.start_of_day), time_(CurrentTick()) {
    // The screen as DOS leaves it: blanks in light grey on black, the cursor
    // at the top left with the adapter's default shape.
    for (auto* memory : {&mono_memory_, &color_memory_}) {
        for (size_t i = 0; i < memory->size(); i += 2) {
            (*memory)[i] = ' ';
            (*memory)[i + 1] = 0x07;
        }
    }
    video_mode_ = MonochromeDisplay() ? 7 : 3;
    cursor_start_ = MonochromeDisplay() ? 12 : 6;
    cursor_end_ = MonochromeDisplay() ? 13 : 7;
    // The console's attribute starts as that of the cell under the cursor.
    crt_.start_attribute = static_cast<uint8_t>(VideoBytes(DisplaySegment())[1] & 0x7F);
    crt_.text_attribute = crt_.start_attribute;
    for (size_t i = 0; i < options_.arguments.size(); ++i) {
        crt_.command_tail += ' ';
        crt_.command_tail += options_.arguments[i];
    }
}

// --- BIOS ---

void Machine::CallBios(uint8_t interrupt, Registers& registers) {
    CountCall();
    switch (interrupt) {
    case bios::kVideo: VideoBios(registers); break;
    case bios::kEquipment:
        // Bit 0: a diskette drive; bits 4-5: the initial video mode.
        registers.ax = static_cast<uint16_t>(0x0001 | (options_.adapter.equipment_video_mode & 0x03) << 4);
        break;
    case bios::kKeyboard: KeyboardBios(registers); break;
    default: break;
    }
}

void Machine::VideoBios(Registers& registers) {
    switch (registers.AH()) {
    case 0x00: SetVideoMode(registers.AL() & 0x7F); break;
    case 0x01:
        if (cursor_start_ != registers.CH() || cursor_end_ != registers.CL()) {
            cursor_start_ = registers.CH();
            cursor_end_ = registers.CL();
            ++generation_;
        }
        NoteOutput();
        break;
    case 0x02:
        if (registers.BH() == 0) SetCursorPosition(registers.DL(), registers.DH());
        break;
    case 0x03:
        registers.SetDH(static_cast<uint8_t>(cursor_row_));
        registers.SetDL(static_cast<uint8_t>(cursor_column_));
        registers.SetCH(cursor_start_);
        registers.SetCL(cursor_end_);
        break;
    case 0x08: {
        const uint8_t* cells = VideoBytes(DisplaySegment());
        size_t at = static_cast<size_t>((cursor_row_ * TextScreen::kColumns + cursor_column_) * 2);
        registers.SetAL(cells[at]);
        registers.SetAH(cells[at + 1]);
        break;
    }
    case 0x0F:
        registers.SetAL(video_mode_);
        registers.SetAH(TextScreen::kColumns);
        registers.SetBH(0);
        break;
    case 0x12:
        if (registers.BL() == 0x10 && options_.adapter.ega_information) {
            registers.SetBH(options_.adapter.ega_monitor);
            registers.SetBL(0x03);  // 256 KiB of display memory
            registers.cx = 0x0009;  // feature bits 0, switches for an enhanced colour display
        }
        break;
    case 0x1A:
        if (registers.AL() == 0x00 && options_.adapter.display_combination) {
            registers.SetAL(0x1A);
            registers.SetBL(options_.adapter.display_combination_code);
            registers.SetBH(0x00);
        }
        break;
    default: break;
    }
}

void Machine::KeyboardBios(Registers& registers) {
    switch (registers.AH()) {
    case 0x00:
    case 0x10: ReadKeyBlocking(registers); break;
    case 0x01:
    case 0x11: {
        NoteKeyboardCheck();
        PollPoint();
        CheckCtrlBreak();
        auto key = keyboard_.Peek();
        registers.zero_flag = !key.has_value();
        if (key) registers.ax = Registers::Word(key->scan, key->ch);
        break;
    }
    case 0x02:
    case 0x12:
        PollPoint();
        registers.SetAL(ShiftStatus());
        break;
    default: break;
    }
}

void Machine::ReadKeyBlocking(Registers& registers) {
    for (;;) {
        CheckCtrlBreak();
        time_.LetInputThrough();
        PumpInput();
        if (auto key = keyboard_.Take()) {
            registers.ax = Registers::Word(key->scan, key->ch);
            key_taken_since_shift_read_ = true;
            return;
        }
        // A loop that waits for a key looks at no shift state, so a Shift
        // tapped while it waits goes unseen, and so does a scoring tap. One
        // that came with a key is kept: that key may close the dialog, and
        // the loop the program goes back to then sees the tap.
        LetGoOfTap();
        WaitInHost(host_.Now() + kNoDeadline);
    }
}

// --- memory and ports ---

uint8_t* Machine::VideoBytes(uint16_t segment) {
    return segment == kMonochromeSegment ? mono_memory_.data() : color_memory_.data();
}

AccessPlace Machine::PlaceOf(FarPointer pointer, uint32_t offset) const {
    if (pointer.segment == kMonochromeSegment || pointer.segment == kColorSegment) {
        return pointer.segment == DisplaySegment() ? AccessPlace::Screen(offset) : AccessPlace{};
    }
    return AccessPlace::Memory(pointer.bytes + offset);
}

void Machine::NoteCopyWrite(AccessPlace place, uint8_t value) {
    switch (copies_.NoteWrite(place, value)) {
    case ScreenCopyWatch::Change::Covered:
        // The screen is the block just saved: the board, as the hall keeps it.
        board_cells_ = MonochromeDisplay() ? mono_memory_ : color_memory_;
        board_beneath_ = Screen();
        board_beneath_.cells = board_cells_.data();
        board_beneath_.board_beneath = nullptr;
        break;
    case ScreenCopyWatch::Change::Uncovered: ++generation_; break;
    case ScreenCopyWatch::Change::None: break;
    }
}

uint8_t Machine::ReadByte(FarPointer pointer, uint32_t index) {
    uint32_t offset = pointer.offset + index;
    const uint8_t value = ReadByteAt(pointer, offset);
    copies_.NoteRead(PlaceOf(pointer, offset), value);
    return value;
}

uint8_t Machine::ReadByteAt(FarPointer pointer, uint32_t offset) {
    if (pointer.segment == kMonochromeSegment || pointer.segment == kColorSegment) {
        CountCall();
        if (tracing_ && pointer.segment == kColorSegment) {
            trace_.push_back({false, retrace_.AccessIsSafe(), !interrupts_enabled_});
            retrace_.NoteAccess();
        }
        // Past the screen's 4000 bytes the adapter's memory reads as blank.
        return offset < TextScreen::kBytes ? VideoBytes(pointer.segment)[offset] : 0;
    }
    return pointer.bytes[offset];
}

void Machine::WriteByte(FarPointer pointer, uint32_t index, uint8_t value) {
    uint32_t offset = pointer.offset + index;
    WriteByteAt(pointer, offset, value);
    NoteCopyWrite(PlaceOf(pointer, offset), value);
}

void Machine::WriteByteAt(FarPointer pointer, uint32_t offset, uint8_t value) {
    if (pointer.segment == kMonochromeSegment || pointer.segment == kColorSegment) {
        CountCall();
        if (tracing_ && pointer.segment == kColorSegment) {
            trace_.push_back({true, retrace_.AccessIsSafe(), !interrupts_enabled_});
            retrace_.NoteAccess();
        }
        if (offset >= TextScreen::kBytes) return;
        uint8_t& cell = VideoBytes(pointer.segment)[offset];
        if (cell != value) {
            cell = value;
            if (pointer.segment == DisplaySegment()) ++generation_;
        }
        ++changes_;
        return;
    }
    pointer.bytes[offset] = value;
}

uint8_t Machine::InPort(uint16_t port) {
    CountCall();
    if (port == kStatusPort) return retrace_.Read();
    return 0xFF;
}

// --- the display ---

uint16_t Machine::DisplaySegment() const {
    return MonochromeDisplay() ? kMonochromeSegment : kColorSegment;
}

TextScreen Machine::Screen() const {
    TextScreen screen;
    screen.cells = MonochromeDisplay() ? mono_memory_.data() : color_memory_.data();
    screen.cursor_column = cursor_column_;
    screen.cursor_row = cursor_row_;
    screen.cursor_start = cursor_start_;
    screen.cursor_end = cursor_end_;
    screen.cursor_visible = (cursor_start_ & kCursorHiddenBit) == 0;
    screen.display = options_.adapter.display;
    screen.generation = generation_;
    if (copies_.Covered()) screen.board_beneath = &board_beneath_;
    return screen;
}

void Machine::PresentIfChanged() {
    if (presented_ == generation_) return;
    presented_ = generation_;
    host_.Present(Screen());
}

void Machine::SetVideoMode(uint8_t mode) {
    video_mode_ = mode;
    uint8_t* cells = VideoBytes(DisplaySegment());
    for (int i = 0; i < TextScreen::kBytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
    cursor_start_ = MonochromeDisplay() ? 12 : 6;
    cursor_end_ = MonochromeDisplay() ? 13 : 7;
    SetCursorPosition(0, 0);
    ++generation_;
    NoteOutput();
}

void Machine::SetCursorPosition(int column, int row) {
    column = std::clamp(column, 0, TextScreen::kColumns - 1);
    row = std::clamp(row, 0, TextScreen::kRows - 1);
    if (column != cursor_column_ || row != cursor_row_) {
        cursor_column_ = column;
        cursor_row_ = row;
        ++generation_;
    }
    NoteOutput();
}

void Machine::NoteOutput() { ++changes_; }

// --- time ---

DosClock::TimeOfDay Machine::TimeOfDay() {
    PollPoint();
    // A tap shown again, or shown with a key, by the last shift status
    // holds this read's tick back (the wall's tick given as the program's
    // own hands none). Shown again: a hold-off of one tick never runs out
    // between two polls showing it. Shown with a key: the program acts on
    // the key before it scores, and what the key starts may read the time
    // before it looks at the shift state again, as the clock's start does;
    // a tick that read handed would let go of the tap before the program's
    // one chance at it.
    const uint64_t wall_tick = tap_holds_tick_ ? time_.Tick() : polled_tick_;
    tap_holds_tick_ = false;
    return clock_.AtTick(time_.ReadTick(wall_tick));
}

void Machine::NoteKeyboardCheck() { time_.NoteKeyboardCheck(); }

uint8_t Machine::ShiftStatus() {
    if (auto tap = keyboard_.TakeTap()) tap_ = ShownTap{*tap};
    const bool poll_took_key = key_taken_since_shift_read_;
    key_taken_since_shift_read_ = false;
    tap_holds_tick_ = false;
    const uint8_t flags = keyboard_.ShiftFlags();
    if (tap_.tap.bits == 0) return flags;
    // A tap that came with keys goes with the last of them: the program
    // takes them one a poll, and only the loop that takes the last may be
    // the one that scores it, as the names dialog's closing Enter is. Until
    // then the looks show the Shift as it is. One that came alone is shown
    // at once, as a Shift pressed then would be, whatever keys wait.
    if (!tap_.seen && tap_.tap.with_keys && !keyboard_.Empty()) return flags;
    // Let go once the program has had its chance:
    // - a poll that took no key returned it: a loop that scores reads the
    //   time and scores before it polls again, where a dialog's loop polls
    //   again at once;
    // - a poll that took a key returned it and this one takes another: the
    //   first key's loop scored it, or polled past it as a dialog does with
    //   a key that leaves it open, and a second showing would score again
    //   once the clock's start clears the hold-off or the buzzer's reads
    //   count it down;
    // - a poll that took a key returned it and the program's next time read
    //   would count a tick it has not yet read (a dialog's waits moved it):
    //   that read would open the hold-off the key's pass has just set. Else
    //   this poll, which takes none, shows it once more, as the running
    //   clock polls again before it scores;
    // - the program's tick has moved on: a press is a tap, never a Shift
    //   held for the length of a hold-off.
    // All of this counts the program's own polls and ticks, never the
    // wall's, so a press that comes with the keys ending a dialog is still
    // shown when the last of them is taken, however slowly it gets there.
    if (tap_.seen && (tap_.keyless || poll_took_key || time_.Tick() != tap_.seen_tick ||
                      time_.MovedSinceRead())) {
        tap_ = {};
        NoteOutput();
        return flags;
    }
    tap_holds_tick_ = tap_.seen || poll_took_key;
    if (!tap_.seen) {
        tap_.seen = true;
        tap_.seen_tick = time_.Tick();
    }
    if (!poll_took_key) tap_.keyless = true;
    constexpr uint8_t kModifierBits = shift_bit::kRightShift | shift_bit::kLeftShift | shift_bit::kCtrl | shift_bit::kAlt;
    return static_cast<uint8_t>((flags & ~kModifierBits) | tap_.tap.bits);
}

void Machine::LetGoOfTap() {
    keyboard_.TakeTap();
    tap_ = {};
    tap_holds_tick_ = false;
}

std::chrono::nanoseconds Machine::ProgramTime() { return time_.Timeline(host_.Now()); }

void Machine::WaitOnTimeline(std::chrono::nanoseconds duration) {
    const auto deadline = ProgramTime() + duration;
    LetGoOfTapInDelay();
    while (host_.Now() < deadline) {
        WaitInHost(deadline);
        LetGoOfTapInDelay();
    }
    time_.ReachDeadline(deadline);
}

void Machine::LetGoOfTapInDelay() {
    // A delay looks at neither the keys nor the shift state, and the loops
    // that wait out delays (a notice's half second, the buzzer's tones
    // between its looks for a key) score nothing until they end: a Shift
    // tapped there goes unseen, and so does a scoring tap. One that came
    // with a key is that key's company, for the poll that takes it.
    auto tap = keyboard_.TakeTap();
    if (tap && tap->with_keys) tap_ = ShownTap{*tap};
}

// --- speaker ---

void Machine::ToneOn(int hz) {
    if (hz < kTimerHzDivisorLowestHz) return;
    ToneEvent event;
    event.time = ProgramTime();
    event.on = true;
    event.asked_hz = hz;
    event.divisor = static_cast<uint16_t>(std::max<int>(1, static_cast<int>(DosClock::kTimerHz) / hz));
    NoteOutput();
    host_.Speaker(event);
}

void Machine::ToneOff() {
    ToneEvent event;
    event.time = ProgramTime();
    event.on = false;
    NoteOutput();
    host_.Speaker(event);
}

// --- waiting ---

void Machine::PollPoint() {
    CountCall();
    time_.Look(CurrentTick());
    PumpInput();
    polled_tick_ = CurrentTick();
    if (time_.Poll(polled_tick_, ChangeCount())) {
        WaitInHost(DosClock::TickStart(polled_tick_ + 1));
        polled_tick_ = CurrentTick();
        time_.NotePoll(polled_tick_, ChangeCount());
    }
}

void Machine::WaitInHost(std::chrono::nanoseconds deadline) {
    PresentIfChanged();
    calls_since_wait_ = 0;
    const auto asleep_at = host_.Now();
    host_.WaitForInput(deadline);
    time_.NoteWait(asleep_at, deadline, host_.Now());
    PumpInput();
}

void Machine::PumpInput() {
    if (time_.HoldsInput()) {
        if (!holding_input_) {
            held_keys_.SetShiftFlags(keyboard_.ShiftFlags());
            holding_input_ = true;
        }
        held_keys_.StartPump();
        host_.PumpInput(held_keys_);
        // A key let go in the hold-up is let go at once: scoring for the
        // missed ticks as if it were still held would give points for the
        // stall as surely as a press would.
        keyboard_.SetShiftFlags(static_cast<uint8_t>(keyboard_.ShiftFlags() & held_keys_.ShiftFlags()));
        return;
    }
    if (holding_input_) {
        keyboard_.TakeAllFrom(held_keys_);
        holding_input_ = false;
    }
    keyboard_.StartPump();
    host_.PumpInput(keyboard_);
}

void Machine::CountCall() {
    if (options_.runaway_limit != 0 && ++calls_since_wait_ > options_.runaway_limit) {
        throw NeverIdle{calls_since_wait_ - 1};
    }
}

}  // namespace console
