// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/cli/ImageFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "device/HexText.h"
#include "programs/RegularFile.h"
#include "shell/AtomicFile.h"
#include "shell/RawImage.h"

namespace cli {
namespace {

using shell::ImageFormat;

// No text file for a 32 KB buffer comes near this: each data byte takes two
// characters, and a line at least eleven more.
constexpr uint64_t kTextLimit = 16 << 20;

std::string Range(uint32_t first, uint32_t last) { return device::Hex4(first) + "-" + device::Hex4(last); }

std::string NotOpened(const std::string& why) { return std::string(shell::kOpeningError) + " (" + why + ")"; }

// Standard input whole, or up to a chunk beyond `limit`.
std::string ReadStandardInput(std::string& bytes, uint64_t limit) {
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) != 0) return NotOpened("standard input is closed");
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return NotOpened(std::strerror(errno));
        if (got == 0) return {};
        bytes.append(chunk, static_cast<size_t>(got));
        if (bytes.size() > limit) return {};
    }
}

// The file's bytes, when it holds no more than `limit`; `size` is what it
// holds (standard input: more than `limit` where it holds more).
std::string ReadBytes(const ImageFile& file, uint64_t limit, std::string& bytes, uint64_t& size) {
    if (file.name == "-") {
        if (std::string why = ReadStandardInput(bytes, limit); !why.empty()) return why;
        size = bytes.size();
        return {};
    }
    programs::FileRead read = programs::ReadRegularFile(file.name, limit);
    if (read.missing) return NotOpened(std::strerror(ENOENT));
    if (!read.error.empty()) return NotOpened(read.error);
    size = read.size;
    bytes = std::move(read.bytes);
    return {};
}

// "is 4096 bytes": standard input's size is known only up to the limit.
std::string SizeText(const ImageFile& file, uint64_t size, uint64_t limit) {
    if (file.name == "-" && size > limit) return "is more than " + std::to_string(limit) + " bytes";
    return "is " + std::to_string(size) + " bytes";
}

// A raw image is the whole device, byte for byte; with a window chosen, the
// buffer from 0000 on, as far as the window reaches at least.
std::string LoadRaw(const ImageFile& file, shell::AppState& state, const ImageRule& rule) {
    const uint64_t limit = rule.window ? state.DataBuffer.size() : rule.deviceSize;
    std::string bytes;
    uint64_t size = 0;
    if (std::string why = ReadBytes(file, limit, bytes, size); !why.empty()) return why;
    const std::string is = SizeText(file, size, limit);
    if (!rule.window && size != rule.deviceSize)
        return is + ": a raw image for the " + std::string(rule.chip) + " must be " + std::to_string(rule.deviceSize);
    if (size > limit) return is + ", more than the buffer's " + std::to_string(limit);
    if (rule.window && size <= rule.window->second)
        return is + ": it ends before the window " + Range(rule.window->first, rule.window->second);
    shell::ReadRawBytes(bytes, state.DataBuffer);
    return {};
}

// Buffer addresses as the messages give them, with the file's own where they differ.
std::string Where(uint32_t first, uint32_t last, uint32_t offset) {
    if (offset == 0) return Range(first, last);
    return Range(first, last) + " (" + shell::AddressText(first + offset) + "-" + shell::AddressText(last + offset) +
           " in the file)";
}

// What a text file must hold for a command line: data, the end record that
// says it is whole, and nothing the command would leave out.
std::string CheckText(const ImageFile& file, const shell::ImageSummary& summary, const ImageRule& rule) {
    uint32_t first = shell::kBufferEntries, last = 0, beyond = shell::kBufferEntries, inWindow = 0;
    for (uint32_t a = 0; a < summary.stored.size(); ++a) {
        if (!summary.stored[a]) continue;
        first = std::min(first, a);
        last = a;
        if (a >= rule.deviceSize) beyond = std::min(beyond, a);
        if (rule.window && a >= rule.window->first && a <= rule.window->second) ++inWindow;
    }
    if (first == shell::kBufferEntries) return "holds no data";
    if (!summary.endRecord)
        return file.format == ImageFormat::SRecord
                   ? "has no end record (S7, S8 or S9) nor record count (S5, S6) after its data: it may be cut short"
                   : "has no end record (:00000001FF): it may be cut short";
    if (!rule.window && beyond != shell::kBufferEntries)
        return "holds data at " + Where(beyond, last, file.offset) + ", beyond the " + std::string(rule.chip) + "'s " +
               Range(0, rule.deviceSize - 1u);
    if (rule.window && inWindow == 0)
        return "holds no data in the window " + Range(rule.window->first, rule.window->second) + ": its data is at " +
               Where(first, last, file.offset);
    return {};
}

std::string LoadText(const ImageFile& file, shell::AppState& state, const ImageRule& rule) {
    std::string text;
    uint64_t size = 0;
    if (std::string why = ReadBytes(file, kTextLimit, text, size); !why.empty()) return why;
    if (size > kTextLimit)
        return SizeText(file, size, kTextLimit) + ": no " +
               (file.format == ImageFormat::SRecord ? "S-record" : "hex") + " file is that big";
    std::istringstream in(text);
    shell::ImageSummary summary;
    shell::ReadRules rules;
    rules.strict = true;
    rules.offset = file.offset;
    const std::string read = shell::ReadImageStream(file.format, in, state.DataBuffer, rules, &summary);
    if (read != "OK") return read + " (line " + std::to_string(summary.lines) + ")";
    return CheckText(file, summary, rule);
}

}  // namespace

std::string LoadImage(const ImageFile& file, shell::AppState& state, const ImageRule& rule) {
    return file.format == ImageFormat::Raw ? LoadRaw(file, state, rule) : LoadText(file, state, rule);
}

std::string SaveImage(const ImageFile& file, const shell::AppState& state, std::string_view program) {
    const std::string text = shell::ImageText(file.format, state.DataBuffer, state.DeviceSize, file.offset, program);
    if (file.name == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return std::cout ? std::string() : "File Saving Error . . . (standard output cannot be written)";
    }
    const std::string failure = shell::ReplaceFile(file.name, text);
    return failure.empty() ? std::string() : "File Saving Error . . . (" + failure + ")";
}

}  // namespace cli
