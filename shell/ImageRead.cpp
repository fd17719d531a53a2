// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ImageRead.h"

#include <algorithm>
#include <cstdio>

#include "device/HexText.h"

namespace shell {

uint32_t HexField(std::string_view line, size_t first, size_t count) {
    // A field starting past the line's end reads as empty, and a short field fails the size test.
    // For example, ":10" with first 3 throws "'0x' is not a valid integer value".
    const std::string_view text = first < line.size() ? line.substr(first, count) : std::string_view();
    if (text.size() == count)
        if (const auto value = device::ParseHex(text)) return *value;
    throw ConversionError{"'0x" + std::string(text) + "' is not a valid integer value"};
}

bool LineReader::Next(std::string& line, std::string& failure) {
    line.clear();
    // Only true end of stream ends the lines. A last line without a line end is still returned,
    // and an empty stream yields none.
    if (in_.peek() == std::char_traits<char>::eof()) return false;
    // At the limit the line is cut, and the rest of it is read by the next call as a line of its
    // own.
    while (line.size() < limit_) {
        const int c = in_.get();
        if (c == std::char_traits<char>::eof() || c == '\n') break;
        // CR LF counts as one line end. In the windows' reading a lone CR stays in the line as a
        // character.
        if (c == '\r' && in_.peek() == '\n') {
            in_.get();
            break;
        }
        if (c == '\r' && strict_) {
            failure = kLoneCarriageReturn;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

std::string AddressText(uint32_t address) {
    char text[16];
    // At least four digits are written: 0x1F gives "001F" and 0x12345 gives "12345".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
    return text;
}

std::string ImageSink::Reach(uint32_t address) {
    // Every address reached is recorded, including those refused just below.
    summary_.lowest = std::min(summary_.lowest.value_or(address), address);
    summary_.highest = std::max(summary_.highest.value_or(address), address);
    if (rules_.survey) return {};
    if (address < rules_.offset)
        return "Address " + AddressText(address) + " below the offset " + AddressText(rules_.offset) + " . . .";
    // The subtraction cannot wrap because address is at least offset here.
    if (address - rules_.offset >= kBufferEntries) return kOutOfRange;
    return {};
}

std::string ImageSink::Store(uint32_t address, uint32_t value) {
    if (rules_.survey) return {};
    const uint32_t target = address - rules_.offset;
    // Strictly, the same address given twice with different values is refused; a repeat of the
    // same value is allowed.
    if (rules_.strict && summary_.stored[target] && buffer_[target] != value)
        return "Address " + AddressText(address) + " given twice, as " + device::Hex2(buffer_[target]) + " and " +
               device::Hex2(value) + " . . .";
    // Stored as a 16-bit entry; stored marks the address for the duplicate test.
    buffer_[target] = static_cast<uint16_t>(value);
    summary_.stored[target] = true;
    return {};
}

}  // namespace shell
