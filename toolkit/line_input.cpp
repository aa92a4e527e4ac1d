#include "toolkit/line_input.h"

#include "console/console.h"
#include "console/key_codes.h"
#include "toolkit/text_placement.h"

namespace toolkit {

namespace {

bool IsAcceptedCharacter(uint8_t code) { return code >= 32 && code <= 96; }

}  // namespace

// EndKey may be key.Ch itself (the names dialog passes it so), so every
// step reads the key record and EndKey afresh, in the order of the steps.
// A full field stays open: further characters are ignored until a key ends
// it, so no key typed into it ever reaches the caller's caller.
void ReadLine(KeyPoll& key, std::string& Text, uint8_t& EndKey, int MaxLength) {
    int position = 1;  // where the next character goes in Text
    Text.clear();
    CursorOn();
    EndKey = ' ';

    // A field with no room at all takes no key.
    while (EndKey != console::key_code::kEsc && EndKey != console::key_code::kEnter &&
           EndKey != console::key_code::kF1Scan && MaxLength >= 1) {
        while (!PollKey(key)) {
        }
        EndKey = key.Extended ? key.ScanCode : console::UpperCaseChar(key.Ch);

        if (!key.Extended && IsAcceptedCharacter(EndKey) && position <= MaxLength) {
            const uint8_t accepted = EndKey;
            console::WriteChar(accepted);
            const auto index = static_cast<size_t>(position - 1);
            if (index < Text.size()) {
                Text[index] = static_cast<char>(accepted);
            } else {
                Text.push_back(static_cast<char>(accepted));
            }
            ++position;
        }

        // Backspace blanks the cell and the character but never shortens
        // Text: its length is the furthest place that typing reached.
        if (EndKey == console::key_code::kBackspace && position != 1) {
            WriteAt(console::CursorColumn() - 1, console::CursorRow(), " ");
            console::MoveCursor(console::CursorColumn() - 1, console::CursorRow());
            --position;
            Text[static_cast<size_t>(position - 1)] = ' ';
        }
    }

    CursorOff();
}

}  // namespace toolkit
