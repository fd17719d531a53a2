// SPDX-License-Identifier: GPL-3.0-or-later
// Bus contention is a warning of every chip model ("bus contention for N ns").
// The routines have some by design, pinned routine by routine in
// bus_contention_test.cpp; the other tests look at what the models record
// besides it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sim/ChipEvents.h"

namespace test {

inline bool IsContention(const std::string& text) { return text.starts_with("bus contention for "); }

inline std::vector<std::string> WarningsBesidesContention(const sim::RecordingChip& chip) {
    std::vector<std::string> warnings = chip.Warnings();
    std::erase_if(warnings, IsContention);
    return warnings;
}

// No violation, and no warning but contention.
inline bool NothingBesidesContention(const sim::RecordingChip& chip) {
    return chip.Violations().empty() && WarningsBesidesContention(chip).empty();
}

}  // namespace test
