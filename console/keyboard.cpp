#include "keyboard.h"

namespace console {

void Keyboard::StartPump() {
    keys_in_pump_ = false;
    tap_in_pump_ = false;
}

bool Keyboard::Push(Keystroke key) {
    // A key the full buffer drops came all the same: a press with it is
    // still the key's company, as a Shift held with it would be seen.
    keys_in_pump_ = true;
    if (tap_in_pump_ && tap_) tap_->with_keys = true;
    return Store(key);
}

bool Keyboard::Store(Keystroke key) {
    if (count_ == kCapacity) return false;
    ring_[static_cast<size_t>((head_ + count_) % kCapacity)] = key;
    ++count_;
    ++changes_;
    return true;
}

std::optional<Keystroke> Keyboard::Peek() const {
    if (count_ == 0) return std::nullopt;
    return ring_[static_cast<size_t>(head_)];
}

std::optional<Keystroke> Keyboard::Take() {
    if (count_ == 0) return std::nullopt;
    Keystroke key = ring_[static_cast<size_t>(head_)];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    ++changes_;
    return key;
}

void Keyboard::Clear() {
    if (count_ != 0) ++changes_;
    head_ = 0;
    count_ = 0;
}

void Keyboard::SetShiftFlags(uint8_t flags) {
    if (flags != shift_flags_) ++changes_;
    shift_flags_ = flags;
}

void Keyboard::SetShiftBits(uint8_t bits, bool on) {
    SetShiftFlags(on ? static_cast<uint8_t>(shift_flags_ | bits)
                     : static_cast<uint8_t>(shift_flags_ & ~bits));
}

void Keyboard::TapShift(uint8_t bits) {
    tap_ = ScoringTap{bits, keys_in_pump_};
    tap_in_pump_ = true;
    ++changes_;
}

std::optional<ScoringTap> Keyboard::TakeTap() {
    auto tap = tap_;
    tap_.reset();
    return tap;
}

void Keyboard::TakeAllFrom(Keyboard& other) {
    while (auto key = other.Take()) Store(*key);
    SetShiftFlags(other.ShiftFlags());
    if (other.ctrl_break_) {
        ctrl_break_ = true;
        other.ctrl_break_ = false;
        ++changes_;
    }
    if (auto tap = other.TakeTap()) {
        tap_ = tap;
        tap_in_pump_ = false;
        ++changes_;
    }
}

void Keyboard::PressCtrlBreak() {
    Push(kCtrlBreakKeystroke);
    ctrl_break_ = true;
    ++changes_;
}

}  // namespace console
