// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/DeviceInfoText.h"

#include <array>

namespace eeprom {
namespace {

// The count, 35, equals the lines listed: a line added without raising it fails to compile, and
// one removed leaves an empty string_view at the end. Maker names start at the margin, with their
// parts indented beneath them, and an empty line comes before each maker.
constexpr std::array<std::string_view, 35> kLines{
    "     EEPROM  Write Delay Info",
    "",
    "Atmel",
    "     AT28C16        1 msec",
    "     AT28C17        1 msec",
    "     AT28C64        1 msec",
    "     AT28C256      10 msec",
    "     AT29C256      10 msec",
    "",
    "Catalyst",
    "     CAT28C16      10 msec",
    "     CAT28C64       5 msec",
    "     CAT28C256      5 msec",
    "",
    "Hitachi",
    "     HN58C65       10 msec",
    "     HN58C256      10 msec",
    "",
    "MicroChip",
    "     28C16          1 msec",
    "     28C17          1 msec",
    "     28C64          1 msec",
    "",
    "ST",
    "     M28C16         2 msec",
    "     M28C17         3 msec",
    "     M28C64         3 msec",
    "     M28C64C        5 msec",
    "     M28C64X        5 msec",
    "     M28C64-A       1 msec",
    "     M28C256        5 msec",
    "",
    "Xicor",
    "     X28HC64        5 msec",
    "     X28HC256       5 msec",
};

}  // namespace

// The span views the static array, so it stays valid for the whole run, and callers get the lines
// in the order written.
std::span<const std::string_view> DeviceInfoLines() { return kLines; }

}  // namespace eeprom
