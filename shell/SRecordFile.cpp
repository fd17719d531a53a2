// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SRecordFile.h"

#include "device/HexText.h"

namespace shell {

using device::Hex2;
namespace {

// The longest record: a count of 255 bytes, two characters each, after "Snn".
constexpr size_t kLine = 1024;

// Bytes of the address field by record type; 0: no such type.
constexpr uint32_t kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// S1 to S3 carry data, S5 and S6 carry counts, and S7 to S9 end the file. S4 has no width, so
// Record turns it away before these are asked.
bool IsData(uint32_t type) { return type >= 1 && type <= 3; }
bool IsCount(uint32_t type) { return type == 5 || type == 6; }
bool IsEnd(uint32_t type) { return type >= 7; }

class SRecordReader {
public:
    SRecordReader(Buffer& buffer, const ReadRules& rules, ImageSummary& summary)
        : rules_(rules), summary_(summary), sink_(buffer, rules, summary) {}

    std::string Read(std::istream& in) {
        LineReader lines(in, kLine, rules_.strict);
        std::string line, failure;
        while (lines.Next(line, failure)) {
            ++summary_.lines;
            // Checked before the line is parsed: in strict mode, any line after an end record is
            // refused.
            if (rules_.strict && ended_) return kAfterTheEnd;
            // Checking the digit also keeps the index into kAddressBytes within its ten entries.
            if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
                return "Invalid S-Record File Format . . .";
            if (std::string refused = Record(line); !refused.empty()) return refused;
            // The line reader's complaint is reported only once the record on that line has been
            // handled without error.
            if (!failure.empty()) return failure;
        }
        return "OK";
    }

private:
    // Characters count from 0: the type at 1, the count at 2 and 3.
    std::string Record(std::string_view line) {
        const uint32_t type = static_cast<uint32_t>(line[1] - '0');
        const uint32_t width = kAddressBytes[type];
        // An S4 record is refused in strict mode. Otherwise the line is skipped without being
        // counted as data.
        if (width == 0) {
            if (rules_.strict) return "Unknown record type S" + std::string(1, line[1]) + " . . .";
            return {};
        }
        // The count covers the address, the data and the checksum byte, so it is at least width +
        // 1. In strict mode, count and end records hold no data. Example: "S113…" has count 0x13 =
        // 19 and width 2, which leaves 16 data bytes.
        const uint32_t count = HexField(line, 2, 2);
        if (count < width + 1 || (rules_.strict && !IsData(type) && type != 0 && count != width + 1))
            return "Wrong byte count for record type S" + std::string(1, line[1]) + " . . .";
        uint32_t address = 0;
        uint32_t sum = count;
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t byte = HexField(line, 4 + 2 * i, 2);
            // The address is read most significant byte first, and each byte goes into the sum.
            address = address << 8 | byte;
            sum += byte;
        }
        const size_t data = 4 + 2 * width;  // where the data begin
        const uint32_t bytes = count - width - 1;
        if (IsData(type)) {
            for (uint32_t i = 0; i < bytes; ++i) {
                // Each byte's address is checked by the sink before the byte is read and stored;
                // the first refusal ends the record.
                if (std::string refused = sink_.Reach(address + i); !refused.empty()) return refused;
                const uint32_t value = HexField(line, data + 2 * i, 2);
                if (std::string refused = sink_.Store(address + i, value); !refused.empty()) return refused;
                sum += value;
            }
        } else {
            // The bytes of records other than data records are collected as text, but only an S0
            // record keeps it, as the header.
            std::string text;
            for (uint32_t i = 0; i < bytes; ++i) {
                const uint32_t value = HexField(line, data + 2 * i, 2);
                text.push_back(static_cast<char>(value));
                sum += value;
            }
            if (type == 0) summary_.header = text;
        }
        sum += HexField(line, data + 2 * bytes, 2);
        // The checksum byte is the ones' complement of the sum's low byte, so adding it makes the
        // low byte FF. Example: a sum of 0x1C3 takes 0x3C, giving 0x1FF.
        if (sum % 256 != 0xFF) return IsData(type) ? kDataChecksumError : kRecordChecksumError;
        // In strict mode, nothing may follow the two checksum characters.
        if (rules_.strict && line.size() > data + 2 * bytes + 2) return kAfterTheChecksum;
        if (IsData(type)) ++dataRecords_;
        // A count record's address field holds the number of data records before it.
        if (IsCount(type) && address != dataRecords_)
            return "Record count " + AddressText(address) + " does not match the " + std::to_string(dataRecords_) +
                   " data records before it . . .";
        if (IsEnd(type)) ended_ = true;
        // A file is whole up to its end record, or up to a record count that
        // matched with no data after it (srec_cat writes no end record of its own).
        if (IsData(type) || IsCount(type)) counted_ = IsCount(type);
        // Updated on every accepted record, so a data record after a matched count clears the flag
        // again until another count or an end record.
        summary_.endRecord = ended_ || counted_;
        return {};
    }

    const ReadRules& rules_;
    ImageSummary& summary_;
    ImageSink sink_;
    uint32_t dataRecords_ = 0;
    bool ended_ = false, counted_ = false;
};

// One record: type, address of `width` bytes, data, and the checksum.
std::string SRecord(char type, uint32_t address, uint32_t width, std::string_view data) {
    // The count holds the address bytes, the data and one checksum byte.
    const uint32_t count = width + static_cast<uint32_t>(data.size()) + 1;
    std::string line = std::string("S") + type + Hex2(count);
    uint32_t sum = count;
    // Writes `width` address bytes, most significant first.
    for (uint32_t i = width; i-- > 0;) {
        const uint32_t byte = (address >> (8 * i)) & 0xFF;
        line += Hex2(byte);
        sum += byte;
    }
    for (const char c : data) {
        const uint32_t byte = static_cast<uint8_t>(c);
        line += Hex2(byte);
        sum += byte;
    }
    // Complementing the sum makes a reader's sum end in FF, as Record checks.
    return line + Hex2(~sum & 0xFF) + "\r\n";
}

}  // namespace

std::string ReadSRecordStream(std::istream& in, Buffer& buffer, const ReadRules& rules, ImageSummary* summary) {
    // A summary of its own stands in when the caller passes none, so the reader always has one to
    // fill.
    ImageSummary own;
    SRecordReader reader(buffer, rules, summary ? *summary : own);
    return ReadLines(in, [&] { return reader.Read(in); });
}

std::string SRecordText(const Buffer& buffer, uint16_t size, uint32_t base, std::string_view header) {
    // The image's last address; a size of 0 counts as base itself.
    const uint32_t last = base + (size ? size - 1u : 0u);
    // S1 and S9 for 16-bit addresses, S2 and S8 for 24, S3 and S7 for 32.
    const uint32_t width = last > 0xFFFFFF ? 4 : last > 0xFFFF ? 3 : 2;
    // Width 2, 3 and 4 give data types '1', '2' and '3' and end types '9', '8' and '7'.
    const char data = static_cast<char>('0' + width - 1), end = static_cast<char>('0' + 11 - width);
    // The header is cut to 64 characters and written at address 0 with a 2-byte address.
    std::string text = SRecord('0', 0, 2, header.substr(0, 64));
    for (unsigned block = 0; block + 16 <= size; block += 16) {
        std::string bytes(16, '\0');
        for (unsigned i = 0; i < 16; ++i) bytes[i] = static_cast<char>(buffer[block + i] & 0xFF);
        text += SRecord(data, base + block, width, bytes);
    }
    // The end record has address 0 and no data.
    return text + SRecord(end, 0, width, {});
}

}  // namespace shell
