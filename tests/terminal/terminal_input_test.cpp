#include "hosts/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosts::DecodeTerminalInput;
using hosts::ModifierState;
using hosts::TerminalEvent;
using hosts::TerminalInputDecoder;

// The events in their readable form; the lock state that every kitty report
// carries is left out when it is 00, to keep the table readable.
std::string Describe(const std::vector<TerminalEvent>& events) {
    std::string text;
    for (const TerminalEvent& event : events) {
        std::string one = hosts::DescribeEvent(event);
        if (one == "locks 00") continue;
        if (!text.empty()) text += ", ";
        text += one;
    }
    return text;
}

uint8_t ShiftByteAfter(const std::vector<TerminalEvent>& events) {
    ModifierState state;
    for (const TerminalEvent& event : events) state.Apply(event);
    return state.ShiftByte();
}

struct Case {
    const char* name;
    std::string bytes;
    const char* events;
    uint8_t shift_byte = 0;
};

// Legacy terminals: every key of the program's tables with its PC code.
const Case kLegacyCases[] = {
    {"letter", "a", "key 97/30"},
    {"capital", "A", "key 65/30"},
    {"digit and punctuation", "5+", "key 53/6, key 43/13"},
    {"space", " ", "key 32/57"},
    {"Ctrl-A", "\x01", "key 1/30"},
    {"Ctrl-C is a key in raw mode", "\x03", "key 3/46"},
    {"Ctrl-Q", "\x11", "key 17/16"},
    {"Ctrl-R", "\x12", "key 18/19"},
    {"Ctrl-S", "\x13", "key 19/31"},
    {"Ctrl-V", "\x16", "key 22/47"},
    {"Ctrl-Z", "\x1a", "key 26/44"},
    {"Ctrl-H", "\x08", "key 8/35"},
    {"Backspace sends 127", "\x7f", "key 8/14"},
    {"Enter", "\r", "key 13/28"},
    {"Ctrl-J", "\n", "key 10/36"},
    {"Tab", "\t", "key 9/15"},
    {"Ctrl-Space", std::string(1, '\0'), "key 0/3"},
    {"lone Esc", "\x1b", "key 27/1"},
    {"Esc Esc", "\x1b\x1b", "key 27/1, key 27/1"},
    {"F1 xterm", "\x1bOP", "key 0/59"},
    {"F2 xterm", "\x1bOQ", "key 0/60"},
    {"F3 xterm", "\x1bOR", "key 0/61"},
    {"F4 xterm", "\x1bOS", "key 0/62"},
    {"F1 VT220", "\x1b[11~", "key 0/59"},
    {"F1 Linux console", "\x1b[[A", "key 0/59"},
    {"F5 Linux console", "\x1b[[E", "key 0/63"},
    {"F5", "\x1b[15~", "key 0/63"},
    {"F6", "\x1b[17~", "key 0/64"},
    {"F10", "\x1b[21~", "key 0/68"},
    {"F11", "\x1b[23~", "key 0/133"},
    {"F12", "\x1b[24~", "key 0/134"},
    {"Shift-F1 xterm", "\x1b[1;2P", "key 0/84"},
    {"Ctrl-F1 xterm", "\x1b[1;5P", "key 0/94"},
    {"Alt-F1 xterm", "\x1b[1;3P", "key 0/104"},
    {"Ctrl-Shift-F1 is Ctrl-F1", "\x1b[1;6P", "key 0/94"},
    {"Shift-F5 xterm", "\x1b[15;2~", "key 0/88"},
    {"Ctrl-F12 xterm", "\x1b[24;5~", "key 0/138"},
    {"old xterm Shift-F1", "\x1bO2P", "key 0/84"},
    {"Shift-F3 as F13", "\x1b[25~", "key 0/86"},
    {"Shift-F10 as F20", "\x1b[34~", "key 0/93"},
    {"rxvt Ctrl-F1", "\x1b[11^", "key 0/94"},
    {"rxvt Shift-F2", "\x1b[12$", "key 0/85"},
    {"Up", "\x1b[A", "key 0/72"},
    {"Down application mode", "\x1bOB", "key 0/80"},
    {"Right", "\x1b[C", "key 0/77"},
    {"Left", "\x1b[D", "key 0/75"},
    {"Ctrl-Left xterm", "\x1b[1;5D", "key 0/115"},
    {"rxvt Shift-Up", "\x1b[a", "key 0/72"},
    {"rxvt Ctrl-Right", "\x1bOc", "key 0/116"},
    {"Home", "\x1b[H", "key 0/71"},
    {"Home VT220", "\x1b[1~", "key 0/71"},
    {"Home rxvt", "\x1b[7~", "key 0/71"},
    {"End", "\x1b[F", "key 0/79"},
    {"End VT220", "\x1b[4~", "key 0/79"},
    {"PgUp", "\x1b[5~", "key 0/73"},
    {"PgDn", "\x1b[6~", "key 0/81"},
    {"Ins", "\x1b[2~", "key 0/82"},
    {"Del", "\x1b[3~", "key 0/83"},
    {"Shift-Tab", "\x1b[Z", "key 0/15"},
    {"keypad Enter", "\x1bOM", "key 13/28"},
    {"Alt-A", "\x1b" "a", "key 0/30"},
    {"Alt-Shift-A is Alt-A", "\x1b" "A", "key 0/30"},
    {"Alt-1", "\x1b" "1", "key 0/120"},
    {"Alt-0", "\x1b" "0", "key 0/129"},
    {"Alt-minus", "\x1b-", "key 0/130"},
    {"Alt-Backspace", "\x1b\x7f", "key 0/14"},
    {"Alt-Enter", "\x1b\r", "key 0/28"},
    {"Alt-[ on its own", "\x1b[", "key 0/26"},
    {"Alt-O on its own", "\x1bO", "key 0/24"},
    {"focus in", "\x1b[I", "focus in"},
    {"focus out", "\x1b[O", "focus out"},
    {"cursor position report is no key", "\x1b[12;40R", ""},
    {"device attributes", "\x1b[?62;22c", "attributes"},
    {"unknown sequence dropped", "\x1b[99zq", "key 113/16"},
    {"sequence cut by a control byte", "\x1b[1;\x01", "key 1/30"},
    {"overlong sequence skipped whole", "\x1b[" + std::string(300, '1') + "ub", "key 98/48"},
};

// UTF-8 and code page 437.
const Case kCharacterCases[] = {
    {"e acute", "\xc3\xa9", "key 130/0"},
    {"u umlaut", "\xc3\xbc", "key 129/0"},
    {"pound sign", "\xc2\xa3", "key 156/0"},
    {"full block", "\xe2\x96\x88", "key 219/0"},
    {"euro sign is not in the code page", "\xe2\x82\xac", ""},
    {"emoji is not in the code page", "\xf0\x9f\x98\x80", ""},
    {"stray continuation byte", "\x80" "a", "key 97/30"},
    {"invalid lead byte", "\xff" "a", "key 97/30"},
    {"truncated sequence then a letter", "\xc3" "a", "key 97/30"},
    {"overlong encoding", "\xe0\x80\xaf", ""},
    {"surrogate", "\xed\xa0\x80", ""},
    {"truncated at the end", "\xe2\x96", ""},
};

// The kitty keyboard protocol with flags 27.
const Case kKittyCases[] = {
    {"flags reply", "\x1b[?0u", "kitty 0"},
    {"letter with text", "\x1b[97;;97u", "key 97/30"},
    {"letter without text", "\x1b[97u", "key 97/30"},
    {"shifted letter takes its text", "\x1b[97;2;65u", "key 65/30"},
    {"shifted letter without text", "\x1b[97;2u", "key 65/30"},
    {"layout text: u umlaut", "\x1b[252;;252u", "key 129/0"},
    {"layout text outside the code page", "\x1b[1092;;1092u", ""},
    {"layout text: AZERTY a", "\x1b[97;;97u", "key 97/30"},
    {"Ctrl-A", "\x1b[97;5u", "key 1/30"},
    {"Ctrl-Q", "\x1b[113;5u", "key 17/16"},
    {"Ctrl-H is not Backspace", "\x1b[104;5u", "key 8/35"},
    {"Ctrl-M is Enter's code", "\x1b[109;5u", "key 13/50"},
    {"Alt-A", "\x1b[97;3u", "key 0/30"},
    {"Alt-5", "\x1b[53;3u", "key 0/124"},
    {"Ctrl-Alt-A is Alt-A", "\x1b[97;7u", "key 0/30"},
    {"release gives nothing", "\x1b[97;1:3u", ""},
    {"repeat gives the key again", "\x1b[97;1:2;97u", "key 97/30"},
    {"Enter", "\x1b[13u", "key 13/28"},
    {"Esc", "\x1b[27u", "key 27/1"},
    {"Backspace", "\x1b[127u", "key 8/14"},
    {"Tab", "\x1b[9u", "key 9/15"},
    {"Space", "\x1b[32;;32u", "key 32/57"},
    {"F1", "\x1b[P", "key 0/59"},
    {"F3 is CSI R", "\x1b[R", "key 0/61"},
    {"Shift-F3", "\x1b[1;2R", "key 0/86"},
    {"F3 release", "\x1b[1;1:3R", ""},
    {"F5 repeat", "\x1b[15;1:2~", "key 0/63"},
    {"F1 release", "\x1b[1;1:3P", ""},
    {"Up release", "\x1b[1;1:3A", ""},
    {"Ctrl-Break is Ctrl+Pause", "\x1b[57362;5u", "break"},
    {"Pause alone", "\x1b[57362u", ""},
    {"Caps Lock key itself", "\x1b[57358u", ""},
    {"keypad 0 with Num Lock", "\x1b[57399;129;48u", "locks 20, key 48/82", 0x20},
    {"keypad 8 without Num Lock", "\x1b[57407u", "key 0/72"},
    {"keypad left", "\x1b[57417u", "key 0/75"},
    {"keypad plus", "\x1b[57413;;43u", "key 43/78"},
    {"keypad Enter", "\x1b[57414u", "key 13/28"},
    {"Caps Lock on", "\x1b[97;65;65u", "locks 40, key 65/30", 0x40},
    {"xterm modifyOtherKeys Ctrl-A", "\x1b[27;5;97~", "key 1/30"},
};

// The shift byte from the modifier keys' presses and releases.
const Case kModifierCases[] = {
    {"left Shift press", "\x1b[57441u", "down lshift", 0x02},
    {"left Shift press with its bit", "\x1b[57441;2u", "down lshift", 0x02},
    {"left Shift press and release", "\x1b[57441u\x1b[57441;2:3u", "down lshift, up lshift", 0x00},
    {"right Shift", "\x1b[57447u", "down rshift", 0x01},
    {"left Ctrl", "\x1b[57442u", "down lctrl", 0x04},
    {"right Ctrl", "\x1b[57448u", "down rctrl", 0x04},
    {"left Alt", "\x1b[57443u", "down lalt", 0x08},
    {"right Alt", "\x1b[57449u", "down ralt", 0x08},
    {"Ctrl and left Shift", "\x1b[57442u\x1b[57441;5u", "down lctrl, down lshift", 0x06},
    {"Ctrl and right Shift", "\x1b[57448u\x1b[57447;5u", "down rctrl, down rshift", 0x05},
    {"both Shifts", "\x1b[57441u\x1b[57447;2u", "down lshift, down rshift", 0x03},
    {"one Ctrl released, the other held", "\x1b[57442u\x1b[57448;5u\x1b[57442;5:3u", "down lctrl, down rctrl, up lctrl", 0x04},
    {"held Shift repeats", "\x1b[57441u\x1b[57441;2:2u", "down lshift, down lshift", 0x02},
    {"release of a key never pressed", "\x1b[57447;2:3u", "up rshift", 0x00},
    {"focus lost lets go", "\x1b[57441u\x1b[57442;2u\x1b[O", "down lshift, down lctrl, focus out", 0x00},
    {"kitty's focus out then its synthetic release", "\x1b[57441u\x1b[O\x1b[57441;2:3u", "down lshift, focus out, up lshift", 0x00},
    {"a key typed while Shift is held", "\x1b[57441u\x1b[112;2;80u", "down lshift, key 80/25", 0x02},
    {"Super and Hyper are not modifiers of the PC", "\x1b[57444u\x1b[57445u", "", 0x00},
};

void RunCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        auto events = DecodeTerminalInput(c->bytes);
        EXPECT_EQ(Describe(events), c->events) << c->name;
        EXPECT_EQ(ShiftByteAfter(events), c->shift_byte) << c->name;
    }
}

TEST(TerminalInput, LegacyKeysGiveTheirPcCodes) { RunCases(std::begin(kLegacyCases), std::end(kLegacyCases)); }

TEST(TerminalInput, CharactersMapToCodePage437) { RunCases(std::begin(kCharacterCases), std::end(kCharacterCases)); }

TEST(TerminalInput, KittyReportsGiveTheirPcCodes) { RunCases(std::begin(kKittyCases), std::end(kKittyCases)); }

TEST(TerminalInput, ModifierKeysMakeTheShiftByte) { RunCases(std::begin(kModifierCases), std::end(kModifierCases)); }

TEST(TerminalInput, SequencesSplitAnywhereDecodeTheSame) {
    const std::string stream =
        "a\x1b[1;5P\x1b[57441u\xc3\xa9\x1b[97;2;65u\x1bOQ\x1b[57441;2:3u\x1b[15~\x1b[O\x7f";
    const std::string whole = Describe(DecodeTerminalInput(stream));
    for (size_t split = 1; split < stream.size(); ++split) {
        TerminalInputDecoder decoder;
        std::vector<TerminalEvent> events;
        decoder.Feed(std::string_view(stream).substr(0, split), events);
        decoder.Feed(std::string_view(stream).substr(split), events);
        decoder.Flush(events);
        EXPECT_EQ(Describe(events), whole) << "split at " << split;
    }
}

TEST(TerminalInput, LoneEscWaitsForTheTimeoutButASequenceDoesNot) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> events;
    decoder.Feed("\x1b", events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(decoder.HasPending());
    decoder.Flush(events);
    EXPECT_EQ(Describe(events), "key 27/1");
    EXPECT_FALSE(decoder.HasPending());

    events.clear();
    decoder.Feed("\x1b[A", events);
    EXPECT_EQ(Describe(events), "key 0/72");
    EXPECT_FALSE(decoder.HasPending());
}

TEST(TerminalInput, KeptBytesStayBounded) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> events;
    decoder.Feed("\x1b[", events);
    for (int i = 0; i < 10000; ++i) decoder.Feed("1;", events);
    decoder.Feed("5Px", events);
    // The overlong sequence is skipped to its end; what follows decodes.
    EXPECT_EQ(Describe(events), "key 120/45");
}

}  // namespace
