// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/cli/ImageFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "device/HexText.h"
#include "programs/RegularFile.h"
#include "shell/AtomicFile.h"
#include "shell/HexFile.h"

namespace cli {
namespace {

constexpr const char* kOpeningError = "File Opening Error . . .";
// No hex file for a 32 KB buffer comes near this: each data byte takes two
// characters, and a line at least eleven more.
constexpr uint64_t kHexLimit = 16 << 20;

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Range(uint32_t first, uint32_t last) { return device::Hex4(first) + "-" + device::Hex4(last); }

std::string NotOpened(const std::string& why) { return std::string(kOpeningError) + " (" + why + ")"; }

// Standard input whole, as long as it is no bigger than a hex file can be.
std::string ReadStandardInput(std::string& text) {
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) != 0) return NotOpened("standard input is closed");
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return NotOpened(std::strerror(errno));
        if (got == 0) return {};
        text.append(chunk, static_cast<size_t>(got));
        if (text.size() > kHexLimit)
            return "is more than " + std::to_string(kHexLimit) + " bytes: no hex file is that big";
    }
}

std::string ReadError(const programs::FileRead& read) {
    if (read.missing) return NotOpened(std::strerror(ENOENT));
    return NotOpened(read.error);
}

// A raw image is the whole device, byte for byte; with a window chosen, the
// buffer from 0000 on, as far as the window reaches at least.
std::string LoadRaw(const std::string& file, shell::AppState& state, const ImageRule& rule) {
    const uint64_t limit = rule.window ? state.DataBuffer.size() : rule.deviceSize;
    const programs::FileRead read = programs::ReadRegularFile(file, limit);
    if (read.missing || !read.error.empty()) return ReadError(read);
    const std::string size = "is " + std::to_string(read.size) + " bytes";
    if (!rule.window && read.size != rule.deviceSize)
        return size + ": a raw image for the " + std::string(rule.chip) + " must be " + std::to_string(rule.deviceSize);
    if (read.size > limit) return size + ", more than the buffer's " + std::to_string(limit);
    if (rule.window && read.size <= rule.window->second)
        return size + ": it ends before the window " + Range(rule.window->first, rule.window->second);
    for (size_t i = 0; i < read.bytes.size(); ++i) state.DataBuffer[i] = static_cast<uint8_t>(read.bytes[i]);
    return {};
}

// What a hex file must hold for a command line: data, the end record that
// says it is whole, and nothing the command would leave out.
std::string CheckHex(const shell::HexSummary& summary, const ImageRule& rule) {
    uint32_t first = shell::kBufferEntries, last = 0, beyond = shell::kBufferEntries;
    for (uint32_t a = 0; a < summary.stored.size(); ++a) {
        if (!summary.stored[a]) continue;
        first = std::min(first, a);
        last = a;
        if (a >= rule.deviceSize) beyond = std::min(beyond, a);
    }
    if (first == shell::kBufferEntries) return "holds no data";
    if (!summary.endRecord) return "has no end record (:00000001FF): it may be cut short";
    if (!rule.window && beyond != shell::kBufferEntries)
        return "holds data at " + Range(beyond, last) + ", beyond the " + std::string(rule.chip) + "'s " +
               Range(0, rule.deviceSize - 1u);
    return {};
}

std::string LoadHex(const std::string& file, shell::AppState& state, const ImageRule& rule) {
    std::string text;
    if (file == "-") {
        if (std::string why = ReadStandardInput(text); !why.empty()) return why;
    } else {
        programs::FileRead read = programs::ReadRegularFile(file, kHexLimit);
        if (read.missing || !read.error.empty()) return ReadError(read);
        if (read.size > kHexLimit) return "is " + std::to_string(read.size) + " bytes: no hex file is that big";
        text = std::move(read.bytes);
    }
    std::istringstream in(text);
    shell::HexSummary summary;
    const std::string read = shell::ReadHexStream(in, state.DataBuffer, &summary);
    if (read != "OK") return read + " (line " + std::to_string(summary.lines) + ")";
    return CheckHex(summary, rule);
}

std::string RawText(const shell::AppState& state) {
    std::string bytes(state.DeviceSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(state.DataBuffer[i] & 0xFF);
    return bytes;
}

}  // namespace

ImageFormat FormatOf(const std::string& file) {
    if (file == "-") return ImageFormat::Hex;
    const std::string name = Lower(file);
    if (name.size() > 4 && name.ends_with(".bin")) return ImageFormat::Raw;
    if (name.size() > 4 && (name.ends_with(".hex") || name.ends_with(".ihx"))) return ImageFormat::Hex;
    return ImageFormat::Unknown;
}

std::string LoadImage(const std::string& file, shell::AppState& state, const ImageRule& rule) {
    return FormatOf(file) == ImageFormat::Raw ? LoadRaw(file, state, rule) : LoadHex(file, state, rule);
}

std::string SaveImage(const std::string& file, const shell::AppState& state) {
    const bool raw = FormatOf(file) == ImageFormat::Raw;
    const std::string text = raw ? RawText(state) : shell::HexText(state.DataBuffer, state.DeviceSize);
    if (file == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return std::cout ? std::string() : "File Saving Error . . . (standard output cannot be written)";
    }
    const std::string failure = shell::ReplaceFile(file, text);
    return failure.empty() ? std::string() : "File Saving Error . . . (" + failure + ")";
}

}  // namespace cli
