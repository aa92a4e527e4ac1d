#pragma once

#include <cstdint>
#include <string>

#include "key_poll.h"

namespace toolkit {

// Reads a field of up to max_length characters at the cursor, polling into
// `key` (the application's key record, which end_key may be a part of).
void ReadLine(KeyPoll& key, std::string& Text, uint8_t& EndKey, int MaxLength);

}  // namespace toolkit
