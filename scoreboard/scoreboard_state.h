#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/key_poll.h"

namespace scoreboard {

// Everything the scoreboard shows and every switch the operator can throw.
// Arrays are indexed 1..4 as the program speaks of them; element 0 is unused.
struct ScoreboardState {
    std::string HomeName;
    std::string VisitorName;
    std::array<int16_t, 5> ClockDigit{};
    bool QuitRequested = false;
    bool ClockRunning = false;
    int16_t Period = 0;
    int16_t Tenths = 0;
    uint8_t SavedAttribute = 0;
    std::array<int16_t, 5> ShownDigit{};
    int16_t HomeScore = 0;
    int16_t VisitorScore = 0;
    uint16_t Second = 0;
    uint16_t Hundredths = 0;
    uint16_t PrevHundredths = 0;
    int16_t ScoreHoldOff = 0;
    bool CountUp = false;
    bool BuzzerOn = true;
    // The key that stopped the buzzer is still waiting for the main loop.
    bool BuzzerStopKeyWaiting = false;
    // The main loop is acting on that key: it never sounds the buzzer again.
    bool BuzzerHushed = false;
    uint8_t Sensitivity = 3;
    toolkit::KeyPoll Key;
};

// The one instance, alive for the whole run.
extern ScoreboardState State;

// Starts the record afresh with its values at program start.
void ResetScoreboardState();

}  // namespace scoreboard
