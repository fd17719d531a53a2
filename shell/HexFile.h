// SPDX-License-Identifier: GPL-3.0-or-later
// Intel HEX files to and from the chip image. Both report through ResultText:
// exactly "OK", or the message to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "shell/AppState.h"
#include "shell/ImageRead.h"

namespace shell {

// Stores every data byte of the file HexFileName at its address. The caller
// clears the buffer first; on a failure the bytes read before it stay. A file
// that cannot be read (missing, a folder, a read error) is a "File Opening
// Error", never an empty image.
void ReadHexFile(AppState& state);

// The reading itself: "OK" or the message of the first failure. Read as the
// windows read, the records the image needs are checked (data and extended
// address records) and the rest is skipped; strictly, every record is.
std::string ReadHexStream(std::istream& in, Buffer& buffer, const ReadRules& rules = {},
                          ImageSummary* summary = nullptr);

// Entries 0 to size - 1 as 16-byte records at `base` on, and the end record;
// an extended linear address record wherever the address's upper half changes.
std::string HexText(const Buffer& buffer, uint16_t size, uint32_t base = 0);

// Writes entries 0 to DeviceSize - 1 as 16-byte records and the end record,
// replacing HexFileName as a whole. A failure's text is "File Saving Error . . ."
// and, on a line of its own, why.
void WriteHexFile(AppState& state);

}  // namespace shell
