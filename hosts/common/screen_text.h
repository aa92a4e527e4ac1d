#pragma once

// The bench's text forms of the screen, shared by the bench's queries and
// the live server's /screen.

#include <string>

#include "console/host.h"

namespace hosts {

// 25 lines of 80 characters, code page 437 as UTF-8, code 0 as a blank.
void AppendScreenLines(std::string& out, const console::TextScreen& screen);
// 25 lines of 160 upper-case hex digits, each cell's attribute.
void AppendAttrLines(std::string& out, const console::TextScreen& screen);
// "C R shown|hidden S E": 1-based position, visibility, scan lines.
void AppendCursorLine(std::string& out, const console::TextScreen& screen);

}  // namespace hosts
