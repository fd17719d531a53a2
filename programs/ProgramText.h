// SPDX-License-Identifier: GPL-3.0-or-later
// What every program says of itself: its version, as its windows show it, with
// the package's and the licence; and the window programs' command line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "shell/AboutCredits.h"
#include "sim/Bench.h"

namespace programs {

// "corvina-cli (Corvina 2.0), corvina-quillon 1.0", then the licence lines.
std::string VersionText(std::string_view command, shell::Program program);

// How long one port access takes on the bench, which its estimates of a
// board's time assume: 1 µs, an ISA-speed port, unless the user says otherwise.
inline constexpr uint64_t kBenchAccessNanoseconds = sim::kPortAccessNanoseconds;

// "0.5" or "2" (microseconds, three decimals at most, 0.05 to 1000) as
// nanoseconds; none for anything else.
std::optional<uint64_t> AccessTimeOf(std::string_view microseconds);

// What a window program was started with.
struct WindowArguments {
    bool realTime = false;  // the -sim programs: commands take as long as on a board
    uint64_t accessNanoseconds = kBenchAccessNanoseconds;  // the -sim programs: one port access
    std::string file;       // opened at start instead of the remembered one; empty: none
};

// Takes a window program's command line: `command` as the user types it, the
// bench's own options only where `bench`. Ends the program (the status to end
// with) after --help or --version, which go to `out`, and after a mistake,
// whose usage message goes to `err`; otherwise fills `taken`.
std::optional<int> TakeWindowArguments(int argc, char** argv, std::string_view command, shell::Program program,
                                       bool bench, WindowArguments& taken, std::ostream& out, std::ostream& err);

}  // namespace programs
