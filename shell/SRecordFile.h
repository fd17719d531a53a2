// SPDX-License-Identifier: GPL-3.0-or-later
// Motorola S-record files to and from the chip image: S1, S2 and S3 data
// records, an S0 header, S5 and S6 record counts and the S7, S8 and S9 ends.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "shell/AppState.h"
#include "shell/ImageRead.h"

namespace shell {

// "OK" or the message of the first failure. Every record's checksum is
// checked, and a count record's count where there is one.
std::string ReadSRecordStream(std::istream& in, Buffer& buffer, const ReadRules& rules = {},
                              ImageSummary* summary = nullptr);

// Entries 0 to size - 1 as S1 records of 16 bytes at `base` on (S2 or S3
// where an address needs 24 or 32 bits), after an S0 header of `header` and
// before the matching end record.
std::string SRecordText(const Buffer& buffer, uint16_t size, uint32_t base, std::string_view header);

}  // namespace shell
