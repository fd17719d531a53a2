// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's files: Intel HEX through the windows' reader and writer
// and with their messages, "-" for standard input or output, a name ending
// .bin (in either case) a raw image. A command line programs only what it is
// given whole: an image that is empty, cut short, or holds data the command
// would leave out is refused before the board is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/AppState.h"

namespace cli {

enum class ImageFormat { Raw, Hex, Unknown };

// By the name: .bin a raw image, .hex and .ihx Intel HEX, "-" Intel HEX on
// standard input or output; any other name is a format this program does not write.
ImageFormat FormatOf(const std::string& file);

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
std::string LoadImage(const std::string& file, shell::AppState& state, const ImageRule& rule);

// Entries 0 to DeviceSize - 1 in the format the name gives, replacing the
// file as a whole: empty, or why it was not written.
std::string SaveImage(const std::string& file, const shell::AppState& state);

}  // namespace cli
