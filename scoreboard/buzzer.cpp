#include "scoreboard/buzzer.h"

#include "console/console.h"
#include "scoreboard/scoreboard_state.h"
#include "scoreboard/scoring.h"

namespace scoreboard {

namespace {

// The sweep's arithmetic is signed 16-bit: it wraps, and a frequency that
// wraps past 32767 ends the sweep, since the distance then turns negative.
int16_t Wrap16(int value) { return static_cast<int16_t>(value); }

void Pulse(int16_t hz, int16_t ms) {
    console::ToneOn(hz);
    console::WaitMs(ms);
    console::ToneOff();
}

}  // namespace

// Each sweep plays StartHz and then every step up to and including the first
// frequency beyond EndHz, as separate pulses with the speaker off between them.
void SoundSweep(int16_t StartHz, int16_t EndHz, int16_t StepHz, int16_t ToneMs, int16_t Repeats,
                int16_t PauseMs) {
    if (StepHz == 0) StepHz = 1;
    if (Repeats < 1) return;
    const bool falling = StartHz > EndHz;
    for (int sweep = 1; sweep <= Repeats; ++sweep) {
        int16_t hz = StartHz;
        Pulse(hz, ToneMs);
        int16_t distance = 0;
        do {
            if (falling) {
                hz = Wrap16(hz - StepHz);
                distance = Wrap16(hz - EndHz);
            } else {
                hz = Wrap16(hz + StepHz);
                distance = Wrap16(EndHz - hz);
            }
            Pulse(hz, ToneMs);
        } while (distance >= 0);
        console::WaitMs(PauseMs);
    }
}

// About 20 seconds of the warbling sweep, or until a key is waiting; the key
// is left for the caller's next poll. The end is the second 20 on from the
// start, so the buzzer lasts between 19 and 20 seconds. The key that stops
// it is then acted on as a command, but never sounds the buzzer again.
void SoundBuzzer() {
    if (!State.BuzzerOn || State.BuzzerHushed) return;
    ReadClock();
    const uint16_t end_second = State.Second + 20 <= 59 ? static_cast<uint16_t>(State.Second + 20)
                                                        : static_cast<uint16_t>(State.Second + 20 - 60);
    while (true) {
        SoundSweep(1000, 2000, 500, 2, 1, 0);
        ReadClock();
        if (console::KeyWaiting()) {
            State.BuzzerStopKeyWaiting = true;
            break;
        }
        if (State.Second == end_second) break;
    }
}

}  // namespace scoreboard
