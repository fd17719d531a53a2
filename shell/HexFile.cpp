// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HexFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "device/HexText.h"
#include "shell/AtomicFile.h"

namespace shell {

using device::Hex2;
using device::Hex4;
namespace {

// The windows' line: 127 characters, a line end counting as one. The longest
// record, 255 data bytes, takes 521; a strict reading takes it whole.
constexpr size_t kWindowLine = 127;
constexpr size_t kStrictLine = 1024;

enum RecordType : uint32_t {
    kData = 0x00,
    kEnd = 0x01,
    kSegmentAddress = 0x02,
    kStartSegment = 0x03,
    kLinearAddress = 0x04,
    kStartLinear = 0x05,
};

// The byte count each record type but data must have.
constexpr uint32_t kCountOf[] = {0, 0, 2, 4, 2, 4};

// One file's reading: the address offset that extended-address records set
// holds for the data records after them.
class HexReader {
public:
    HexReader(Buffer& buffer, const ReadRules& rules, ImageSummary& summary)
        : rules_(rules), summary_(summary), sink_(buffer, rules, summary) {}

    std::string Read(std::istream& in) {
        // A strict reading uses the longer limit and has LineReader refuse a lone carriage return.
        // A windows reading cuts lines at 127 characters.
        LineReader lines(in, rules_.strict ? kStrictLine : kWindowLine, rules_.strict);
        std::string line, failure;
        while (lines.Next(line, failure)) {
            ++summary_.lines;
            // Strictly, any line after the end record is refused; the windows' reading keeps
            // going.
            if (rules_.strict && ended_) return kAfterTheEnd;
            if (line.empty() || line[0] != ':') return "Invalid Hex File Format . . .";
            if (std::string refused = Record(line); !refused.empty()) return refused;
            // The line is parsed before the line reader's failure is reported. A record error on a
            // line cut at a lone carriage return therefore wins over the carriage-return message.
            if (!failure.empty()) return failure;
        }
        return "OK";
    }

private:
    // Characters count from 0 here: the colon is at 0, the type at 7 and 8.
    std::string Record(std::string_view line) {
        // HexField throws ConversionError for a field that is short or not hex. That throw leaves
        // Read without a returned message.
        const uint32_t type = HexField(line, 7, 2);
        if (type == kData) return DataRecord(line);
        // Types 0 to 5 are known.
        const bool known = type <= kStartLinear;
        if (rules_.strict && !known) return "Unknown record type " + Hex2(type) + " . . .";
        // The windows skip what the image does not need unread; an address
        // record they check, as a wrong one would move the data elsewhere.
        const bool checked = rules_.strict || type == kSegmentAddress || type == kLinearAddress;
        // The end record is noted even when it is not checked. In the windows' reading its
        // checksum is never examined.
        if (type == kEnd) summary_.endRecord = ended_ = true;
        if (!checked) return {};

        const uint32_t count = HexField(line, 1, 2);
        if (rules_.strict && count != kCountOf[type])
            return "Wrong byte count for record type " + Hex2(type) + " . . .";
        const uint32_t address = HexField(line, 3, 4);
        // The count, both address bytes, the type, the data and the checksum byte must total 0
        // modulo 256. For example, ":00000001FF" gives 0+0+0+1+0xFF = 0x100.
        uint32_t sum = count + (address & 0xFF) + (address >> 8) + type;
        for (uint32_t i = 0; i < count; ++i) sum += HexField(line, 9 + 2 * i, 2);
        sum += HexField(line, 9 + 2 * count, 2);
        if (sum % 256 != 0) return kRecordChecksumError;
        // The 11 characters are the colon plus 2 count, 4 address, 2 type and 2 checksum
        // characters.
        if (rules_.strict && line.size() > 11 + 2 * count) return kAfterTheChecksum;
        // The segment value is multiplied by 16 and the linear value is the upper half. For
        // example, 1000 and 0001 both give offset 0x10000, which holds for every later data
        // record.
        if (type == kSegmentAddress) offset_ = HexField(line, 9, 4) << 4;
        if (type == kLinearAddress) offset_ = HexField(line, 9, 4) << 16;
        return {};
    }

    // Data records are checked in both modes. Each byte is range-checked and stored before the
    // checksum is tested, so a record with a bad checksum leaves its bytes in the buffer.
    std::string DataRecord(std::string_view line) {
        const uint32_t count = HexField(line, 1, 2);
        const uint32_t address = HexField(line, 3, 4);
        uint32_t sum = count + (address & 0xFF) + (address >> 8);
        for (uint32_t i = 0; i < count; ++i) {
            // The sum is not wrapped at 64K. For example, offset 0x10000 with address 0xFFFF and i
            // 1 gives 0x20000.
            const uint32_t at = offset_ + address + i;
            if (std::string refused = sink_.Reach(at); !refused.empty()) return refused;
            const uint32_t value = HexField(line, 9 + 2 * i, 2);
            if (std::string refused = sink_.Store(at, value); !refused.empty()) return refused;
            sum += value;
        }
        sum += HexField(line, 9 + 2 * count, 2);
        if (sum % 256 != 0) return kDataChecksumError;
        if (rules_.strict && line.size() > 11 + 2 * count) return kAfterTheChecksum;
        return {};
    }

    const ReadRules& rules_;
    ImageSummary& summary_;
    ImageSink sink_;
    uint32_t offset_ = 0;
    bool ended_ = false;
};

}  // namespace

void ReadHexFile(AppState& state) {
    std::error_code error;
    // The error_code form does not throw. A missing path gives false here and then fails the open
    // below.
    if (std::filesystem::is_directory(state.HexFileName, error)) {  // which opens, and reads as nothing
        state.ResultText = kOpeningError;
        return;
    }
    std::ifstream in(state.HexFileName, std::ios::binary);
    if (!in) {
        state.ResultText = kOpeningError;
        return;
    }
    state.ResultText = ReadHexStream(in, state.DataBuffer);
}

std::string ReadHexStream(std::istream& in, Buffer& buffer, const ReadRules& rules, ImageSummary* summary) {
    ImageSummary own;
    // A local summary stands in when the caller wants none.
    HexReader reader(buffer, rules, summary ? *summary : own);
    return ReadLines(in, [&] { return reader.Read(in); });
}

std::string HexText(const Buffer& buffer, uint16_t size, uint32_t base) {
    std::string text;
    // A data record is 45 characters with its line end, the end record 13, and an extended address
    // record 17.
    text.reserve(size / 16 * 45 + 13 + 17 * (size / 0x1000 + 1));
    uint32_t upper = 0;  // what the reader assumes before any address record
    // Only whole 16-byte blocks are written, so the last size % 16 entries get no record. For
    // example, size 0x7F8 writes blocks up to 0x7E0.
    for (unsigned block = 0; block + 16 <= size; block += 16) {
        const uint32_t address = base + block;
        // With base 0 and a 16-bit size, upper stays 0 and no address record is written.
        if (address >> 16 != upper) {
            upper = address >> 16;
            // The fixed bytes 02, 00, 00 and 04 add up to 6. For example, upper 1 gives 0x100 - 7
            // = 0xF9, so the record is ":020000040001F9".
            text += ":02000004" + Hex4(upper) + Hex2(0x100 - ((0x06 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) + "\r\n";
        }
        const unsigned low = address & 0xFFFF;
        // This sums the count 0x10 and both address bytes; type 00 adds nothing.
        unsigned sum = 0x10 + (low >> 8) + (low & 0xFF);
        text += ":10" + Hex4(low) + "00";
        for (unsigned i = 0; i < 16; ++i) {
            // Only the low byte of each 16-bit entry is written.
            const unsigned value = buffer[block + i] & 0xFF;
            text += Hex2(value);
            sum += value;
        }
        text += Hex2(0x100 - (sum & 0xFF)) + "\r\n";
    }
    text += ":00000001FF\r\n";
    return text;
}

void WriteHexFile(AppState& state) {
    // ReplaceFile returns empty on success, or the reason for its failure.
    const std::string failure = ReplaceFile(state.HexFileName, HexText(state.DataBuffer, state.DeviceSize));
    state.ResultText = failure.empty() ? "OK" : "File Saving Error . . .\n" + failure;
}

}  // namespace shell
