// SPDX-License-Identifier: GPL-3.0-or-later
// Raw images: the file's byte n is the buffer's entry n, nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/AppState.h"
#include "shell/ImageRead.h"

namespace shell {

// The bytes into the buffer from 0000 on: "OK", or why not for an image
// larger than the buffer, which is left as it was.
std::string ReadRawBytes(std::string_view bytes, Buffer& buffer, ImageSummary* summary = nullptr);

// The refusal of an image of `size` bytes, larger than the buffer.
std::string RawTooLarge(uint64_t size);

// Entries 0 to size - 1, a byte each.
std::string RawText(const Buffer& buffer, uint16_t size);

}  // namespace shell
