// SPDX-License-Identifier: GPL-3.0-or-later
// What a chip model records of the violations and warnings it sees, for tests
// to read. The list is capped so that a failing loop cannot grow it without bound.
//
// Bus contention, the board and the chip driving the data lines at once, is a
// warning of every model: "bus contention for N ns", recorded as it ends. Some
// routines have it by design (a read's address goes out with the outputs
// enabled), so it has a list budget of its own, which a long read's cannot
// exhaust for the other events, and a tally that counts every one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Socket.h"

namespace sim {

struct ChipEvent {
    uint64_t time;  // the bench's virtual time, ns
    bool warning;   // false: a violation, something the part refuses or spoils
    std::string what;
};

struct ContentionTally {
    uint64_t count = 0;        // times the board and the chip drove the data lines at once
    uint64_t nanoseconds = 0;  // for this long in all
    bool operator==(const ContentionTally&) const = default;
};

class ChipEventLog {
public:
    static constexpr size_t kKept = 1000;  // the first ones are kept, the rest only counted; contentions apart

    void Add(uint64_t time, bool warning, std::string what);
    void AddContention(uint64_t time, uint64_t nanoseconds);
    const std::vector<ChipEvent>& Events() const { return events_; }
    uint64_t Dropped() const { return dropped_; }
    std::vector<std::string> Texts(bool warnings) const;
    ContentionTally Contention() const { return contention_; }
    void Clear();

private:
    std::vector<ChipEvent> events_;
    size_t keptContentions_ = 0;
    uint64_t dropped_ = 0;
    ContentionTally contention_;
};

// A chip model that keeps such a log: what tests read of every model.
class RecordingChip : public SocketChip {
public:
    const std::vector<ChipEvent>& Events() const { return log_.Events(); }
    uint64_t EventsDropped() const { return log_.Dropped(); }
    std::vector<std::string> Violations() const { return log_.Texts(false); }
    std::vector<std::string> Warnings() const { return log_.Texts(true); }
    ContentionTally Contention() const { return log_.Contention(); }
    void ClearEvents() { log_.Clear(); }

protected:
    void Violation(uint64_t now, std::string what) { log_.Add(now, false, std::move(what)); }
    void Warning(uint64_t now, std::string what) { log_.Add(now, true, std::move(what)); }
    // After every line change: whether the board and the chip both drive the data lines now.
    void BothDrive(bool both, uint64_t now);

private:
    ChipEventLog log_;
    std::optional<uint64_t> bothSince_;
};

}  // namespace sim
