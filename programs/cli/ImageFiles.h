// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's files, in the windows' three formats and read strictly,
// "-" for standard input or output. A command line programs only what it is
// given whole: an image that is empty, cut short, or holds data the command
// would leave out is refused before the board is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/AppState.h"
#include "shell/ImageFile.h"

namespace cli {

// What a command's FILE is: its name, its format and its address at the buffer's 0000.
struct ImageFile {
    std::string name;  // "-": standard input or output
    shell::ImageFormat format;
    uint32_t offset = 0;
};

// What an image must fit.
struct ImageRule {
    std::string_view chip;  // "89C51"
    uint16_t deviceSize;
    // The part of the buffer the user chose to program (Quillon's window
    // options); none: the whole device, and nothing beyond it.
    std::optional<std::pair<uint16_t, uint16_t>> window;
};

// Into the buffer, which the caller has erased: empty when the image may be
// programmed, else why not.
std::string LoadImage(const ImageFile& file, shell::AppState& state, const ImageRule& rule);

// Entries 0 to DeviceSize - 1, replacing the file as a whole; an S-record
// file's header names `program`. Empty, or why it was not written.
std::string SaveImage(const ImageFile& file, const shell::AppState& state, std::string_view program);

}  // namespace cli
