// SPDX-License-Identifier: GPL-3.0-or-later
// Intel HEX files to and from the chip image. Both report through ResultText:
// exactly "OK", or the message to show.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "shell/AppState.h"

namespace shell {

// Stores every data byte of the file HexFileName at its address. The caller
// clears the buffer first; on a failure the bytes read before it stay. A file
// that cannot be read (missing, a folder, a read error) is a "File Opening
// Error", never an empty image.
void ReadHexFile(AppState& state);

// What a reading met: for a command line that programs only a whole file.
struct HexSummary {
    size_t lines = 0;                  // read so far: a failure's line number
    bool endRecord = false;            // an end record (type 01) was read
    std::vector<bool> stored = std::vector<bool>(kBufferEntries);  // the addresses that took a data byte
};

// The reading itself: "OK" or the message of the first failure.
std::string ReadHexStream(std::istream& in, Buffer& buffer, HexSummary* summary = nullptr);

// Entries 0 to size - 1 as 16-byte records and the end record.
std::string HexText(const Buffer& buffer, uint16_t size);

// Writes entries 0 to DeviceSize - 1 as 16-byte records and the end record,
// replacing HexFileName as a whole. A failure's text is "File Saving Error . . ."
// and, on a line of its own, why.
void WriteHexFile(AppState& state);

}  // namespace shell
