// SPDX-License-Identifier: GPL-3.0-or-later
// What the Intel HEX and S-record readers share: the rules a reading follows,
// what it met, the lines of a text file and where each data byte goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "shell/AppState.h"

namespace shell {

struct ReadRules {
    // The command lines' reading: every record checked, the end record last,
    // no line ended by a carriage return alone, no address given two
    // different bytes, no record type the format does not define, nothing
    // after a record's checksum. The windows' reading is tolerant of these.
    bool strict = false;
    // The file's address that goes to the buffer's 0000; data below it is refused.
    uint32_t offset = 0;
    // Only where the data lies: nothing is stored and no address is out of range.
    bool survey = false;
};

// What a reading met.
struct ImageSummary {
    size_t lines = 0;        // read so far: a failure's line number
    bool endRecord = false;  // the format's end record was read
    std::vector<bool> stored = std::vector<bool>(kBufferEntries);  // the buffer addresses that took a data byte
    std::optional<uint32_t> lowest, highest;  // the file's data addresses, as far as read
    std::string header;      // an S-record file's S0 text
};

inline constexpr const char* kOpeningError = "File Opening Error . . .";
inline constexpr const char* kOutOfRange = "Address out of range . . .";
inline constexpr const char* kDataChecksumError = "Data Checksum Error . . .";
inline constexpr const char* kRecordChecksumError = "Record Checksum Error . . .";
inline constexpr const char* kAfterTheEnd = "Text after the end record . . .";
inline constexpr const char* kLoneCarriageReturn = "Carriage return without a line feed . . .";
inline constexpr const char* kAfterTheChecksum = "Text after the checksum . . .";

// A field that is not hex digits stops the load with the message the user
// would see for any text that is not a number.
struct ConversionError {
    std::string message;
};

// The `count` hex digits of `line` from `first` on (the first character is 0).
uint32_t HexField(std::string_view line, size_t first, size_t count);

// Lines of at most `limit` characters, a line end counting as one; a longer
// line comes in pieces, each a line of its own. The line end is LF or CR LF;
// a CR alone is part of the line, or, strictly read, a failure.
class LineReader {
public:
    LineReader(std::istream& in, size_t limit, bool strict) : in_(in), limit_(limit), strict_(strict) {}

    // False at the end of the file. A lone CR strictly read: true, with `failure` set.
    bool Next(std::string& line, std::string& failure);

private:
    std::istream& in_;
    size_t limit_;
    bool strict_;
};

// Where a reader's data bytes go: the file's address less the offset is the
// buffer's, each byte stored before the next is looked at.
class ImageSink {
public:
    ImageSink(Buffer& buffer, const ReadRules& rules, ImageSummary& summary)
        : buffer_(buffer), rules_(rules), summary_(summary) {}

    // Before a byte's value is read: empty when the file's `address` has a
    // place in the buffer, else why not.
    std::string Reach(uint32_t address);
    // Empty when stored, else why not.
    std::string Store(uint32_t address, uint32_t value);

private:
    Buffer& buffer_;
    const ReadRules& rules_;
    ImageSummary& summary_;
};

// A file's address as the messages give it: four hex digits, more where it needs them.
std::string AddressText(uint32_t address);

// Runs a reader over a stream: "OK" or the message of the first failure; a
// read error is a "File Opening Error", never the end of the file.
template <class Read>
std::string ReadLines(std::istream& in, Read read) {
    try {
        const std::string result = read();
        if (result != "OK") return result;
        return in.bad() ? kOpeningError : "OK";
    } catch (const ConversionError& error) {
        return error.message;
    } catch (const std::ios_base::failure&) {  // a stream that throws on a read error
        return kOpeningError;
    }
}

}  // namespace shell
