// SPDX-License-Identifier: GPL-3.0-or-later
// The command line taken apart, without a port: options (getopt_long's rules:
// grouped short options, --name=value, a repeated option's last value), the
// command and its file, and the program's own options settled for the chosen
// device. Anything it cannot take is a UsageError with the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/Parports.h"
#include "programs/cli/Program.h"

namespace cli {

struct UsageError {
    std::string message;
};

enum class Stop { None, Help, Version, List };

struct Parsed {
    Choice choice;
    Stop stop = Stop::None;
};

// The command line's arguments, argv[0] the program's name. argv's order may
// be changed (options are gathered first). Throws UsageError.
Parsed TakeCommandLine(const Program& program, int argc, char** argv);

// The --help text's end, after the program's own options.
std::string CommonUsage(const Program& program);

// A hexadecimal value as typed on a command line: digits of either case,
// with or without 0x; none for anything else or beyond 32 bits.
std::optional<uint32_t> HexValue(std::string_view text);

// The port -p names: LPT-1 to LPT-3 by name (lpt1) or base address (0x378),
// as the Port menu offers them, or any other port the kernel lists (a port
// card) by its ppdev device (/dev/parport1) or base address (0xD010).
std::optional<uint16_t> ChosenPort(std::string_view typed, const io::ParportPaths& paths);

}  // namespace cli
