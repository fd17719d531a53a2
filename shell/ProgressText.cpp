// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ProgressText.h"

#include <algorithm>
#include <cstdio>

namespace shell {

// Both clocks start together here, so the time since the command began and the time of its first
// pass count from the same moment. A count of 0 becomes 1, so At never divides by zero.
void PassProgress::Start(uint64_t now, uint32_t first, uint32_t count) {
    commandStart_ = passStart_ = now;
    first_ = first;
    count_ = count ? count : 1;
}

std::string PassProgress::At(uint16_t address, uint64_t now) const {
    // The reported address counts as reached, so it adds 1, and the result is capped at count_. An
    // address below first_ counts as nothing reached. Example: first_ 0x0000, count_ 0x2000 and
    // address 0x0FFF give 0x1000 done, a fraction of 0.5.
    const uint32_t done = address >= first_ ? std::min<uint32_t>(address - first_ + 1, count_) : 0;
    const double fraction = static_cast<double>(done) / count_;
    std::string text = std::to_string(static_cast<unsigned>(fraction * 100)) + " %   " +
                       Duration(now - commandStart_) + " gone";
    // A pass's first blocks say little of its pace.
    if (fraction >= 0.02 && fraction < 1) {
        // The time this pass has taken so far is scaled by what is left over what is done.
        // Example: 10 s spent at a fraction of 0.4 gives 10 × 0.6 / 0.4 = 15 s to go.
        const double left = static_cast<double>(now - passStart_) * (1 - fraction) / fraction;
        text += "   " + Duration(static_cast<uint64_t>(left)) + " to go";
    }
    return text;
}

std::string Duration(uint64_t nanoseconds) {
    // Each unit is truncated. Example: 3723 s gives 62 minutes and 1 hour, so the text is
    // "1:02:03".
    const uint64_t seconds = nanoseconds / 1'000'000'000, minutes = seconds / 60, hours = minutes / 60;
    char text[32];
    if (hours)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(hours), static_cast<unsigned>(minutes % 60),
                      static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(minutes), static_cast<unsigned>(seconds % 60));
    return text;
}

std::string AccessTimeText(uint64_t nanoseconds) {
    std::string text = std::to_string(nanoseconds / 1000);
    if (const uint64_t rest = nanoseconds % 1000) {
        // Adding 1000 pads the remainder to three digits, and the leading '1' is then dropped.
        // Example: 500 ns becomes "1500", then "500", and the trailing zeros go, leaving "0.5 µs".
        // 1050 ns gives "1.05 µs".
        std::string decimals = std::to_string(1000 + rest).substr(1);
        while (decimals.back() == '0') decimals.pop_back();
        text += "." + decimals;
    }
    return text + " µs";
}

std::string BoardTimeText(uint64_t nanoseconds, uint64_t accessNanoseconds) {
    char seconds[32];
    // The time is shown in seconds with one decimal, rounded by printf.
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(nanoseconds) / 1e9);
    return "On a board this takes about " + std::string(seconds) + " s, as the bench estimates it at " +
           AccessTimeText(accessNanoseconds) + " per port access.";
}

}  // namespace shell
