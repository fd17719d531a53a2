// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an image file given to a command line: raw (.bin) or Intel HEX,
// for a chip of one size or another, with or without a chosen window. The
// loader must refuse with a message or take it, keep every entry a byte, and
// take a raw image only of the size it must have.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "programs/cli/ImageFiles.h"

namespace {

constexpr uint16_t kSizes[] = {0x400, 0x800, 0x2000, 0x8000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const bool raw = choice & 1;
    const uint16_t deviceSize = kSizes[(choice >> 1) & 3];
    cli::ImageRule rule{"chip", deviceSize, std::nullopt};
    if (choice & 8) rule.window = std::pair<uint16_t, uint16_t>{0x10, 0x10 + (choice >> 4) * 0x100};
    const std::string file = FuzzFolder() + (raw ? "/image.BIN" : "/image.hex");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                   static_cast<std::streamsize>(size - 1));
    shell::AppState state;
    state.EraseBuffer();
    const std::string refused =
        cli::LoadImage({file, raw ? shell::ImageFormat::Raw : shell::ImageFormat::IntelHex, 0}, state, rule);
    for (uint16_t entry : state.DataBuffer)
        if (entry > 0xFF) std::abort();
    if (refused.empty() && raw && !rule.window && size - 1 != deviceSize) std::abort();
    return 0;
}
