// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/RawImage.h"

namespace shell {

std::string RawTooLarge(uint64_t size) {
    return "Raw image of " + std::to_string(size) + " bytes, larger than the buffer's " +
           std::to_string(kBufferEntries) + " . . .";
}

std::string ReadRawBytes(std::string_view bytes, Buffer& buffer, ImageSummary* summary) {
    // The size check comes before any write, so an image that is too large leaves the buffer and
    // summary untouched.
    if (bytes.size() > buffer.size()) return RawTooLarge(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        buffer[i] = static_cast<uint8_t>(bytes[i]);
        if (summary) summary->stored[i] = true;
    }
    // An empty image leaves lowest and highest as they were.
    if (summary && !bytes.empty()) {
        summary->lowest = 0;
        summary->highest = static_cast<uint32_t>(bytes.size() - 1);
    }
    return "OK";
}

std::string RawText(const Buffer& buffer, uint16_t size) {
    std::string bytes(size, '\0');
    // Only the low byte of each entry is written. Size is used as given, so it must not exceed the
    // buffer's entries.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(buffer[i] & 0xFF);
    return bytes;
}

}  // namespace shell
