// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/ChipEvents.h"

namespace sim {

void ChipEventLog::Add(uint64_t time, bool warning, std::string what) {
    // Ordinary events are capped apart from contentions: with 1000 non-contention events kept, the
    // next is only counted in dropped_, while contentions still have their own 1000.
    if (events_.size() - keptContentions_ >= kKept) {
        ++dropped_;
        return;
    }
    events_.push_back({time, warning, std::move(what)});
}

void ChipEventLog::AddContention(uint64_t time, uint64_t nanoseconds) {
    // The tally counts every contention, including those dropped from the list.
    ++contention_.count;
    contention_.nanoseconds += nanoseconds;
    if (keptContentions_ >= kKept) {
        ++dropped_;
        return;
    }
    ++keptContentions_;
    events_.push_back({time, true, "bus contention for " + std::to_string(nanoseconds) + " ns"});
}

std::vector<std::string> ChipEventLog::Texts(bool warnings) const {
    std::vector<std::string> texts;
    for (const ChipEvent& e : events_)
        if (e.warning == warnings) texts.push_back(e.what);
    return texts;
}

void ChipEventLog::Clear() {
    events_.clear();
    keptContentions_ = 0;
    dropped_ = 0;
    contention_ = {};
}

void RecordingChip::BothDrive(bool both, uint64_t now) {
    // Contention is logged once, as it ends, for its full length: both driving from 200 to 950 ns
    // records 750 ns.
    if (both && !bothSince_) bothSince_ = now;
    if (!both && bothSince_) {
        log_.AddContention(now, now - *bothSince_);
        bothSince_.reset();
    }
}

}  // namespace sim
