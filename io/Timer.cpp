// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/Timer.h"

#include <algorithm>

namespace io {

uint64_t TicksToNanoseconds(uint32_t ticks) {
    return (static_cast<uint64_t>(ticks) * 1'000'000'000ull + kTimerHz - 1) / kTimerHz;
}

uint16_t TicksFor(uint64_t nanoseconds) {
    return static_cast<uint16_t>(std::min<uint64_t>((nanoseconds * kTimerHz + 999'999'999) / 1'000'000'000, 0xFFFF));
}

void Timer::TimerDelay(uint16_t ticks) {
    // A wait of one tick or more covers the gap of the write before it.
    clock_.WaitUntil(clock_.Now() + TicksToNanoseconds(ticks));
    settled_ = 0;
}

// The next access lands no sooner than it takes itself: where a port's
// access is known to take at least a tick (the bench's), the gap is there
// already. A real port's accesses are not counted on.
void Timer::DelayTick() {
    const uint64_t tick = TicksToNanoseconds(1);
    const uint64_t access = port_.AccessNanoseconds();
    settled_ = access >= tick ? 0 : clock_.Now() + (tick - access);
}

bool Timer::DelayIn10msParts(int parts) {
    for (int i = 0; i < parts; ++i) {
        if (stopAsked_ && stopAsked_()) return false;
        Delay10ms();
        if (onLongWait_) onLongWait_();
    }
    return true;
}

}  // namespace io
