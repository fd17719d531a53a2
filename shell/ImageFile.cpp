// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ImageFile.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/AtomicFile.h"
#include "shell/HexFile.h"
#include "shell/PathText.h"
#include "shell/RawImage.h"
#include "shell/SRecordFile.h"

namespace shell {
namespace {

struct Extension {
    std::string_view extension;
    ImageFormat format;
};

// Extensions are compared in lower case, so "PROG.HEX" matches "hex".
constexpr Extension kExtensions[] = {
    {"hex", ImageFormat::IntelHex}, {"ihx", ImageFormat::IntelHex}, {"bin", ImageFormat::Raw},
    {"s19", ImageFormat::SRecord},  {"s28", ImageFormat::SRecord},  {"s37", ImageFormat::SRecord},
    {"srec", ImageFormat::SRecord}, {"mot", ImageFormat::SRecord},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A folder opens and reads as nothing: it is no file to read.
std::string Unreadable(const std::string& path) {
    std::error_code error;
    // The error code is ignored. A missing path gives "" and fails later, when the stream opens.
    return std::filesystem::is_directory(path, error) ? kOpeningError : "";
}

// A name without a known extension reads and writes as Intel HEX.
ImageFormat FormatOrHex(const std::string& path) { return FormatOfName(path).value_or(ImageFormat::IntelHex); }

std::string ReadFile(const std::string& path, Buffer& buffer, const ReadRules& rules, ImageSummary* summary) {
    if (std::string refused = Unreadable(path); !refused.empty()) return refused;
    const ImageFormat format = FormatOrHex(path);
    struct stat info {};
    // A raw image's size is looked at before its bytes are read.
    if (format == ImageFormat::Raw && stat(path.c_str(), &info) == 0 && info.st_size > kBufferEntries)
        return RawTooLarge(static_cast<uint64_t>(info.st_size));
    std::ifstream in(path, std::ios::binary);
    if (!in) return kOpeningError;
    return ReadImageStream(format, in, buffer, rules, summary);
}

}  // namespace

std::optional<ImageFormat> FormatOfName(std::string_view path) {
    const std::string name = NamePart(path);
    const size_t dot = name.rfind('.');
    // A dot at 0 is a name like ".hex", which has no extension. For "a.tar.bin", rfind gives
    // "bin".
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string extension = Lower(std::string_view(name).substr(dot + 1));
    for (const Extension& e : kExtensions)
        if (e.extension == extension) return e.format;
    return std::nullopt;
}

std::optional<ImageFormat> FormatNamed(std::string_view name) {
    const std::string lower = Lower(name);
    // These names differ from the extensions: Intel HEX is "ihex" here, not "hex".
    if (lower == "ihex") return ImageFormat::IntelHex;
    if (lower == "srec") return ImageFormat::SRecord;
    if (lower == "bin") return ImageFormat::Raw;
    return std::nullopt;
}

std::string ReadImageStream(ImageFormat format, std::istream& in, Buffer& buffer, const ReadRules& rules,
                            ImageSummary* summary) {
    switch (format) {
        case ImageFormat::IntelHex: return ReadHexStream(in, buffer, rules, summary);
        case ImageFormat::SRecord: return ReadSRecordStream(in, buffer, rules, summary);
        case ImageFormat::Raw: break;
    }
    std::string bytes;
    char chunk[8192];
    // One byte more than the buffer holds tells an image that is too large.
    while (bytes.size() <= buffer.size() && in.read(chunk, sizeof chunk).gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    // Only bad() counts as a failure. The eof and fail bits set by the last short read are the
    // normal end.
    if (in.bad()) return kOpeningError;
    return ReadRawBytes(bytes, buffer, summary);
}

std::string ImageText(ImageFormat format, const Buffer& buffer, uint16_t size, uint32_t base,
                      std::string_view program) {
    switch (format) {
        case ImageFormat::IntelHex: return HexText(buffer, size, base);
        case ImageFormat::SRecord: return SRecordText(buffer, size, base, program);
        case ImageFormat::Raw: break;
    }
    return RawText(buffer, size);
}

void ReadImageFile(AppState& state) {
    ReadRules rules;
    // FileOffset is the file address that lands at buffer entry 0.
    rules.offset = state.FileOffset;
    state.ResultText = ReadFile(state.HexFileName, state.DataBuffer, rules, nullptr);
}

std::optional<std::pair<uint32_t, uint32_t>> DataSpan(const std::string& path) {
    ReadRules rules;
    // In a survey, Reach only records the lowest and highest addresses and Store writes nothing,
    // so the scratch buffer stays untouched.
    rules.survey = true;
    ImageSummary summary;
    Buffer untouched;
    // A readable file with no data bytes also gives none.
    if (ReadFile(path, untouched, rules, &summary) != "OK" || !summary.lowest) return std::nullopt;
    return std::pair{*summary.lowest, *summary.highest};
}

void WriteImageFile(AppState& state, std::string_view program) {
    const std::string text =
        ImageText(FormatOrHex(state.HexFileName), state.DataBuffer, state.DeviceSize, 0, program);
    const std::string failure = ReplaceFile(state.HexFileName, text);
    state.ResultText = failure.empty() ? "OK" : "File Saving Error . . .\n" + failure;
}

}  // namespace shell
