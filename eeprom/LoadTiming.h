// SPDX-License-Identifier: GPL-3.0-or-later
// The timing of a page load's strobes, as the byte-load window counts it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace eeprom {

// From each strobe's rise, where the part's byte-load window opens, to the
// next one's fall, which must come within it, as the clock saw them. The
// clock is read after each fall and around each rise: the system may hold the
// program up between a rise and the clock's read, which an end of the strobe
// longer than the quickest one of the load shows, and which is counted in.
class LoadTiming {
public:
    void Fell(uint64_t at) { strobes_.push_back({at, 0, 0}); }
    void Rose(uint64_t before, uint64_t after) {
        strobes_.back().beforeRise = before;
        strobes_.back().afterRise = after;
    }
    uint64_t Slowest() const { return Gaps().first; }
    uint64_t Fastest() const { return Gaps().second; }

private:
    struct Strobe {
        uint64_t fall, beforeRise, afterRise;
    };
    // The slowest and the fastest gap; none: 0 and the largest value.
    std::pair<uint64_t, uint64_t> Gaps() const {
        uint64_t quickestEnd = std::numeric_limits<uint64_t>::max();
        for (const Strobe& s : strobes_) quickestEnd = std::min(quickestEnd, s.afterRise - s.beforeRise);
        uint64_t slowest = 0, fastest = std::numeric_limits<uint64_t>::max();
        for (size_t i = 1; i < strobes_.size(); ++i) {
            const Strobe& last = strobes_[i - 1];
            const uint64_t gap = strobes_[i].fall - last.afterRise + (last.afterRise - last.beforeRise - quickestEnd);
            slowest = std::max(slowest, gap);
            fastest = std::min(fastest, gap);
        }
        return {slowest, fastest};
    }
    std::vector<Strobe> strobes_;
};

}  // namespace eeprom
