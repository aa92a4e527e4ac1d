// The scoring keys' taps (Keyboard::TapShift) against the real program in
// virtual time: one point a press at every sensitivity, wherever in a tick
// it comes and whatever the program is doing; a stream of repeats scores as
// a held Shift does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "fake_pc.h"
#include "hosts/headless/bench_script.h"
#include "scoreboard/scoreboard_state.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using scoreboard::State;
namespace bit = console::shift_bit;

constexpr uint8_t kHomeUp = bit::kLeftShift;
constexpr uint8_t kHomeDown = bit::kLeftShift | bit::kCtrl;
constexpr uint8_t kVisitorsUp = bit::kRightShift;
constexpr uint8_t kVisitorsDown = bit::kRightShift | bit::kCtrl;

// What happens to the PC at a moment of virtual time: the host's wait ends
// there, so every step lands at its own time, not at the next tick.
struct Step {
    nanoseconds at;
    std::function<void(support::VirtualHost&)> act;
};

// Runs the board with the given sensitivity through the steps (in order of
// time), then stops the clock if it runs and quits. A board still running
// a minute after its Ctrl-Q (stuck in a dialog that never got its key)
// fails the test rather than run for ever.
void RunBoard(int sensitivity, std::vector<Step> steps) {
    scoreboard_test::BoardPc board;
    const nanoseconds end = steps.empty() ? 1s : steps.back().at + 1s;
    steps.push_back({end - 500ms, [](support::VirtualHost& host) { host.Type(*console::CharacterKey('-')); }});
    steps.push_back({end, [](support::VirtualHost& host) {
                         host.Type(*console::LetterKey('Q', console::KeyModifier::Ctrl));
                     }});
    size_t next = 0;
    board.host.on_wait = [&] {
        if (board.host.now > end + 1min) throw std::runtime_error("the board did not quit");
        while (next < steps.size() && steps[next].at <= board.host.now) steps[next++].act(board.host);
        board.host.wake_by = next < steps.size() ? steps[next].at : nanoseconds::max();
    };
    board.host.wake_by = steps.front().at;
    State.Sensitivity = static_cast<uint8_t>(sensitivity);
    scoreboard::RunScoreboard();
}

Step Keys(nanoseconds at, std::vector<std::string> names) {
    return {at, [names](support::VirtualHost& host) {
                for (const std::string& name : names) host.Type(*hosts::KeyByName(name));
            }};
}

Step Tap(nanoseconds at, uint8_t shift) {
    return {at, [shift](support::VirtualHost& host) { host.Tap(shift); }};
}

// What the host does at one of the PC's pumps of its input, before the pump
// gives it: `pump` counts the pumps from 0, the first after the step.
using PumpAction = std::function<void(support::VirtualHost&, int pump)>;

// From `at` on, `act` runs at each of the PC's next `pumps` pumps, after
// what earlier steps left running there, so a slow machine and keys that
// come late can overlap.
Step OnPumps(nanoseconds at, int pumps, PumpAction act) {
    return {at, [pumps, act](support::VirtualHost& host) {
                host.on_pump = [&host, earlier = std::move(host.on_pump), pumps, act, pump = 0]() mutable {
                    if (earlier) earlier();
                    if (pump < pumps) act(host, pump++);
                };
            }};
}

// A slow machine: each pump finds the wall `each` further on, as the
// program's own work takes time.
PumpAction Slow(nanoseconds each) {
    return [each](support::VirtualHost& host, int) { host.now += each; };
}

// The keys reach the PC at pump `at_pump`: on a busy machine a key typed
// just after another may come in any of the PC's looks that follow.
PumpAction KeysAtPump(int at_pump, std::vector<std::string> names) {
    return [at_pump, names](support::VirtualHost& host, int pump) {
        if (pump != at_pump) return;
        for (const std::string& name : names) host.Type(*hosts::KeyByName(name));
    };
}

struct Scores {
    int home, visitors;
};

Step Record(nanoseconds at, std::vector<Scores>& into) {
    return {at, [&into](support::VirtualHost&) { into.push_back({State.HomeScore, State.VisitorScore}); }};
}

// Each press, far enough from the last for the longest hold-off, changes
// its side's score by exactly one, at every sensitivity and at every phase
// of the tick (13 ms apart), with the board idle and with the clock running.
TEST(ScoringTaps, EachPressScoresExactlyOnce) {
    struct Press {
        uint8_t shift;
        Scores after;
    };
    const std::vector<Press> presses = {
        {kHomeUp, {1, 0}},      {kHomeUp, {2, 0}},      {kVisitorsUp, {2, 1}}, {kHomeDown, {1, 1}},
        {kVisitorsUp, {1, 2}},  {kVisitorsDown, {1, 1}}, {kHomeDown, {0, 1}}, {kHomeDown, {0, 1}},
        {kVisitorsDown, {0, 0}}, {kHomeUp, {1, 0}},     {kVisitorsUp, {1, 1}}, {kHomeUp, {2, 1}},
    };
    for (int sensitivity : {1, 3, 10}) {
        for (bool clock_running : {false, true}) {
            SCOPED_TRACE("sensitivity " + std::to_string(sensitivity) + (clock_running ? ", clock running" : ""));
            std::vector<Step> steps;
            std::vector<Scores> seen;
            // F4 and +: the clock counts up from 00:00.0 for the whole run.
            if (clock_running) steps.push_back(Keys(100ms, {"F4", "+"}));
            nanoseconds at = 1s;
            for (size_t i = 0; i < presses.size(); ++i) {
                steps.push_back(Tap(at + std::chrono::milliseconds(13 * i), presses[i].shift));
                steps.push_back(Record(at + 700ms, seen));
                at += 800ms;
            }
            RunBoard(sensitivity, steps);
            ASSERT_EQ(seen.size(), presses.size());
            for (size_t i = 0; i < presses.size(); ++i) {
                EXPECT_EQ(seen[i].home, presses[i].after.home) << "after press " << i;
                EXPECT_EQ(seen[i].visitors, presses[i].after.visitors) << "after press " << i;
            }
        }
    }
}

// A key held with the terminal's auto-repeat (a tap every 33 ms for a
// second) scores as the Shift held for that second does, within a point.
TEST(ScoringTaps, RepeatsScoreAsAHeldShift) {
    for (int sensitivity : {1, 3, 10}) {
        for (nanoseconds phase : {0ms, 20ms, 41ms}) {
            SCOPED_TRACE("sensitivity " + std::to_string(sensitivity) + ", phase " +
                         std::to_string(phase.count() / 1'000'000) + " ms");
            std::vector<Scores> held, repeated;
            RunBoard(sensitivity, {{1s + phase, [](support::VirtualHost&) { console::ThePc().Keys().SetShiftFlags(kVisitorsUp); }},
                                   {2s + phase, [](support::VirtualHost&) { console::ThePc().Keys().SetShiftFlags(0); }},
                                   Record(3s, held)});
            std::vector<Step> steps;
            for (nanoseconds at = 1s + phase; at < 2s + phase; at += 33ms) steps.push_back(Tap(at, kVisitorsUp));
            steps.push_back(Record(3s, repeated));
            RunBoard(sensitivity, steps);
            ASSERT_EQ(held.size(), 1u);
            ASSERT_EQ(repeated.size(), 1u);
            EXPECT_LE(std::abs(held[0].visitors - repeated[0].visitors), 1)
                << "held " << held[0].visitors << ", repeated " << repeated[0].visitors;
            EXPECT_GE(held[0].visitors, sensitivity == 10 ? 2 : 6);
        }
    }
}

// A press that reaches the PC together with a command key scores once,
// whatever the command does: a period, a notice, the help sheet, the clock
// run (which clears the hold-off), the buzzer (which counts it down); also
// when it comes with two keys in one read and the second starts the clock
// or the buzzer; at every phase of the tick, however slowly the machine runs.
TEST(ScoringTaps, APressWithACommandKeyScoresOnce) {
    struct Command {
        std::vector<std::string> with, later;
    };
    const std::vector<Command> commands = {
        {{"p"}, {}}, {{"x"}, {}}, {{"F4"}, {}}, {{"F1"}, {"Esc"}}, {{"F5"}, {"Enter"}}, {{"+"}, {"-"}},
        {{"b"}, {"x"}},
        // Two keys in one read.
        {{"p", "+"}, {"-"}}, {{"x", "Enter"}, {"-"}}, {{"p", "b"}, {"x"}}, {{"F4", "+"}, {"-"}}, {{"p", "p"}, {}},
        {{"F1", "Esc"}, {}}, {{"F5", "Enter"}, {}},
    };
    for (const Command& command : commands) {
        for (bool slow : {false, true}) {
            for (nanoseconds phase = 0ms; phase < 55ms; phase += 9ms) {
                std::string name;
                for (const std::string& key : command.with) name += key + " ";
                SCOPED_TRACE(name + (slow ? "slow, " : "") + "phase " + std::to_string(phase.count() / 1'000'000) +
                             " ms");
                std::vector<Scores> seen;
                std::vector<Step> steps;
                steps.push_back(Tap(1s + phase, kHomeUp));
                steps.push_back(Keys(1s + phase, command.with));
                if (slow) steps.push_back(OnPumps(1s + phase, 8, Slow(5ms)));
                if (!command.later.empty()) steps.push_back(Keys(1700ms, command.later));
                // The tap in the pass before the keys, and the keys in its tick.
                steps.push_back(Tap(2s + phase, kVisitorsUp));
                steps.push_back(Keys(2s + phase + 1ms, command.with));
                if (slow) steps.push_back(OnPumps(2s + phase + 1ms, 8, Slow(5ms)));
                if (!command.later.empty()) steps.push_back(Keys(2700ms, command.later));
                steps.push_back(Record(25s, seen));
                RunBoard(1, steps);
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0].home, 1);
                EXPECT_EQ(seen[0].visitors, 1);
            }
        }
    }
}

// A press with a command key, and a second key that comes in any of the
// PC's next looks, before or after the program has acted on the first:
// one point, whether the second starts the clock, closes the names dialog
// or sounds the buzzer, at every phase of the tick and however slowly the
// machine runs meanwhile.
TEST(ScoringTaps, APressWithAKeyAndAnotherJustAfterItScoresOnce) {
    struct TwoKeys {
        std::vector<std::string> open;
        std::string first, second, later;
    };
    const std::vector<TwoKeys> cases = {
        {{}, "p", "+", "-"}, {{}, "x", "Enter", "-"}, {{}, "p", "b", "x"}, {{"F3", "Enter"}, "x", "Enter", "-"},
    };
    for (const TwoKeys& keys : cases) {
        for (int pumps = 0; pumps < 8; ++pumps) {
            for (bool slow : {false, true}) {
                for (nanoseconds phase = 0ms; phase < 55ms; phase += 9ms) {
                    SCOPED_TRACE((keys.open.empty() ? "" : "in the names dialog, ") + keys.first + " " + keys.second +
                                 " " + std::to_string(pumps) + " pumps later, " + (slow ? "slow, " : "") + "phase " +
                                 std::to_string(phase.count() / 1'000'000) + " ms");
                    std::vector<Scores> seen;
                    std::vector<Step> steps;
                    if (!keys.open.empty()) steps.push_back(Keys(500ms, keys.open));
                    steps.push_back(Tap(1s + phase, kHomeUp));
                    steps.push_back(Keys(1s + phase, {keys.first}));
                    steps.push_back(OnPumps(1s + phase, pumps + 1, KeysAtPump(pumps, {keys.second})));
                    if (slow) steps.push_back(OnPumps(1s + phase, 8, Slow(5ms)));
                    steps.push_back(Keys(1500ms, {keys.later}));
                    steps.push_back(Record(23s, seen));
                    RunBoard(1, steps);
                    ASSERT_EQ(seen.size(), 1u);
                    if (keys.open.empty()) {
                        EXPECT_EQ(seen[0].home, 1);
                    } else {
                        // None once x's look has let it go, as a Shift let go
                        // between the two keys: never two.
                        EXPECT_LE(seen[0].home, 1);
                    }
                    EXPECT_EQ(seen[0].visitors, 0);
                }
            }
        }
    }
}

// In the names dialog the keys store nothing, and score only as a Shift
// held across the dialog would: a press long before its end is gone, one
// that comes with the key that closes it scores once.
TEST(ScoringTaps, TheNamesDialogStoresNothingAndScoresAsAHeldShift) {
    std::vector<Scores> seen;
    std::string names;
    RunBoard(3, {Keys(1s, {"F3", "a", "b"}), Tap(1200ms, kHomeUp), Tap(1400ms, kVisitorsUp),
                 Keys(1600ms, {"c", "Enter", "d"}), Tap(1800ms, kVisitorsDown), Keys(2000ms, {"Enter"}),
                 Record(2500ms, seen),
                 {2500ms, [&](support::VirtualHost&) { names = std::string(State.HomeName) + "/" + std::string(State.VisitorName); }},
                 Keys(3s, {"F3", "Enter"}), Tap(3200ms, kHomeUp), Keys(3200ms, {"Enter"}),
                 Record(3500ms, seen)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(names, "ABC/D");
    EXPECT_EQ(seen[0].home, 0);
    EXPECT_EQ(seen[0].visitors, 0);
    EXPECT_EQ(seen[1].home, 1);
    EXPECT_EQ(seen[1].visitors, 0);
}

// However long the program takes over the last keys of the dialog (the
// wall a tick or more on between its polls), a press that comes with them
// scores once, and one that a poll saw before them nothing, wherever in the
// tick they come.
TEST(ScoringTaps, TheNamesDialogScoresTheSameOnASlowMachine) {
    for (nanoseconds phase = 0ms; phase < 55ms; phase += 6ms) {
        SCOPED_TRACE("phase " + std::to_string(phase.count() / 1'000'000) + " ms");
        std::vector<Scores> seen;
        std::string visitors;
        RunBoard(3, {Keys(1s, {"F3", "Enter"}), Tap(1100ms + phase, kVisitorsUp), OnPumps(1100ms + phase, 6, Slow(10ms)),
                     Tap(1200ms + phase, kHomeUp), Keys(1200ms + phase, {"x", "Enter"}),
                     OnPumps(1200ms + phase, 6, Slow(10ms)), Record(1600ms, seen),
                     {1600ms, [&](support::VirtualHost&) { visitors = State.VisitorName; }}});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(visitors, "X");
        EXPECT_EQ(seen[0].home, 1);
        EXPECT_EQ(seen[0].visitors, 0);
    }
}

// A press that comes with the key starting the clock scores once, also
// when the clock's first time read, before it looks at the shift state,
// finds the tick moved on: at every phase of the tick, on a machine slow
// enough for the wall to move a few milliseconds between its looks.
TEST(ScoringTaps, APressWithTheKeyThatStartsTheClockScoresOnce) {
    for (const std::string key : {"+", "Enter"}) {
        for (nanoseconds each : {0ms, 2ms, 5ms}) {
            for (nanoseconds phase = 0ms; phase < 55ms; phase += 1ms) {
                SCOPED_TRACE(key + ", " + std::to_string(each.count() / 1'000'000) + " ms a look, phase " +
                             std::to_string(phase.count() / 1'000'000) + " ms");
                std::vector<Scores> seen;
                RunBoard(3, {Tap(1s + phase, kVisitorsUp), Keys(1s + phase, {key}), OnPumps(1s + phase, 8, Slow(each)),
                             Keys(1500ms, {"-"}), Record(1800ms, seen)});
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0].home, 0);
                EXPECT_EQ(seen[0].visitors, 1);
            }
        }
    }
}

// The buzzer's loop reads the time and looks for a key, and a notice waits
// out its half second: neither looks at the shift state. A press alone
// while the buzzer sounds or a notice stands scores nothing, then or once
// it has gone, as a Shift tapped there would; one that comes with a key
// (the key that stops the buzzer, or one typed while a notice stands,
// which waits for the board) scores once, also when the keys typed before
// it have filled the keyboard's buffer and its own is dropped; wherever in
// the tick it comes and however slowly the machine runs.
TEST(ScoringTaps, APressWhileTheBuzzerSoundsOrANoticeStandsScoresOnlyWithAKey) {
    struct Wait {
        std::string name;
        std::vector<std::string> open, end;  // end: the keys that end it, if any
        nanoseconds lasts;
        int typed_ahead = 0;  // keys typed while it stands, before the press
    };
    const std::vector<Wait> waits = {
        {"the buzzer", {"b"}, {"x"}, 500ms},
        {"the buzzer at the clock's end", {"Enter"}, {"x"}, 500ms},
        {"the buzzer left to sound", {"b"}, {}, 21s},
        {"F4's notice", {"F4"}, {}, 500ms},
        {"S's notice", {"s"}, {}, 500ms},
        {"F4's notice over a full buffer", {"F4"}, {}, 500ms, console::Keyboard::kCapacity},
    };
    for (const Wait& wait : waits) {
        for (bool slow : {false, true}) {
            for (nanoseconds phase = 0ms; phase < 55ms; phase += 9ms) {
                SCOPED_TRACE(wait.name + (slow ? ", slow" : "") + ", phase " +
                             std::to_string(phase.count() / 1'000'000) + " ms");
                std::vector<Scores> seen;
                std::vector<Step> steps;
                // Home's press alone, then the visitors' with a key.
                const std::vector<std::pair<uint8_t, bool>> presses = {{kHomeUp, false}, {kVisitorsUp, true}};
                nanoseconds at = 1s;
                for (const auto& [shift, with_key] : presses) {
                    const nanoseconds pressed = at + 200ms + phase;
                    steps.push_back(Keys(at, wait.open));
                    steps.push_back(Keys(at + 100ms, std::vector<std::string>(wait.typed_ahead, "x")));
                    steps.push_back(Tap(pressed, shift));
                    if (with_key) steps.push_back(Keys(pressed, wait.end.empty() ? std::vector<std::string>{"x"} : wait.end));
                    if (slow) steps.push_back(OnPumps(pressed, 6, Slow(10ms)));
                    if (!with_key && !wait.end.empty()) steps.push_back(Keys(at + 500ms, wait.end));
                    steps.push_back(Record(at + wait.lasts + 400ms, seen));
                    at += wait.lasts + 1s;
                }
                RunBoard(3, steps);
                ASSERT_EQ(seen.size(), 2u);
                EXPECT_EQ(seen[0].home, 0) << "a press alone";
                EXPECT_EQ(seen[1].home, 0) << "a press alone, once it has gone";
                EXPECT_EQ(seen[1].visitors, 1) << "a press with a key";
            }
        }
    }
}

// The dialogs that wait for a key (the help sheet, the clock editor and its
// help sheet, the sensitivity dialog) score as the names dialog does, as a
// Shift tapped there would: a press alone, or with a key that leaves the
// dialog open, scores nothing, once the dialog is closed or ever; one that
// comes with the keys that close it scores once, also when the shortest
// hold-off runs out at the board's first time read after the dialog;
// wherever in the tick it comes and however slowly the machine runs.
TEST(ScoringTaps, EveryDialogScoresOnlyAPressWithTheKeysThatCloseIt) {
    struct Dialog {
        std::vector<std::string> open, close;
    };
    const std::vector<Dialog> dialogs = {
        {{"F1"}, {"Esc"}}, {{"F2"}, {"Esc"}}, {{"F2", "F1"}, {"Esc", "Esc"}}, {{"F5"}, {"Enter"}},
        {{"F3"}, {"Enter", "Enter"}},
    };
    for (const Dialog& dialog : dialogs) {
        for (int sensitivity : {1, 3}) {
            for (bool slow : {false, true}) {
                for (nanoseconds phase = 0ms; phase < 55ms; phase += 9ms) {
                    SCOPED_TRACE(dialog.open.front() + (dialog.open.size() > 1 ? " " + dialog.open.back() : "") +
                                 ", sensitivity " + std::to_string(sensitivity) + (slow ? ", slow" : "") + ", phase " +
                                 std::to_string(phase.count() / 1'000'000) + " ms");
                    std::vector<Scores> seen;
                    std::vector<Step> steps;
                    // Each press, with the keys it comes with, in a dialog of its
                    // own: home's alone, visitors' with x, home's with the end.
                    const std::vector<std::pair<uint8_t, std::vector<std::string>>> presses = {
                        {kHomeUp, {}}, {kVisitorsUp, {"x"}}, {kHomeUp, dialog.close}};
                    nanoseconds at = 1s;
                    for (const auto& [shift, keys] : presses) {
                        steps.push_back(Keys(at, dialog.open));
                        steps.push_back(Tap(at + 200ms + phase, shift));
                        if (!keys.empty()) steps.push_back(Keys(at + 200ms + phase, keys));
                        if (slow) steps.push_back(OnPumps(at + 200ms + phase, 6, Slow(10ms)));
                        if (keys != dialog.close) steps.push_back(Keys(at + 500ms, dialog.close));
                        steps.push_back(Record(at + 900ms, seen));
                        at += 1s;
                    }
                    RunBoard(sensitivity, steps);
                    ASSERT_EQ(seen.size(), 3u);
                    EXPECT_EQ(seen[0].home, 0) << "a press alone";
                    EXPECT_EQ(seen[1].home, 0) << "a press alone, once the dialog is closed";
                    EXPECT_EQ(seen[1].visitors, 0) << "a press with x";
                    EXPECT_EQ(seen[2].home, 1) << "a press with the keys that close the dialog";
                    EXPECT_EQ(seen[2].visitors, 0) << "a press with x, once the dialog is closed";
                }
            }
        }
    }
}

}  // namespace
