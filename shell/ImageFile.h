// SPDX-License-Identifier: GPL-3.0-or-later
// Chip images in the three formats, chosen by the file's extension in any
// case: Intel HEX (.hex, .ihx), Motorola S-records (.s19, .s28, .s37, .srec,
// .mot) and raw images (.bin). The windows' Open, Save and Reload and the
// command lines' files all go through here.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/AppState.h"
#include "shell/ImageRead.h"

namespace shell {

enum class ImageFormat { IntelHex, SRecord, Raw };

// The format a file's name gives; none for a name without one of the extensions.
std::optional<ImageFormat> FormatOfName(std::string_view path);

// The format as a command line names it: ihex, srec or bin.
std::optional<ImageFormat> FormatNamed(std::string_view name);

// A file's whole contents into the buffer: "OK" or the message of the first failure.
std::string ReadImageStream(ImageFormat format, std::istream& in, Buffer& buffer, const ReadRules& rules = {},
                            ImageSummary* summary = nullptr);

// The file's contents for entries 0 to size - 1, their addresses from `base`
// on; an S-record file's header names `program`.
std::string ImageText(ImageFormat format, const Buffer& buffer, uint16_t size, uint32_t base,
                      std::string_view program);

// The windows' reading of HexFileName, in the format its name gives (Intel
// HEX where it gives none), its address FileOffset at the buffer's 0000. The
// caller clears the buffer first. Result in ResultText.
void ReadImageFile(AppState& state);

// Where the data of the file at `path` lie, as the file gives their addresses,
// lowest and highest; none when it holds none or cannot be read through.
std::optional<std::pair<uint32_t, uint32_t>> DataSpan(const std::string& path);

// Entries 0 to DeviceSize - 1 into HexFileName in the format its name gives
// (Intel HEX where it gives none), replacing the file as a whole. Result in
// ResultText: "OK", or "File Saving Error . . ." and on a line of its own why.
void WriteImageFile(AppState& state, std::string_view program);

}  // namespace shell
