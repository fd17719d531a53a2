// SPDX-License-Identifier: GPL-3.0-or-later
// Waits of exact minimum length, timed on the monotonic clock in ticks of the
// PC's interval timer (1193182 Hz, the unit the chips' timings are written
// in): no wait ends before its tick count has passed, but for a long wait
// that a stop cuts at one of its 10 ms parts. The settling tick after a port
// write is a minimum gap, not a wait of its own: the next port access comes no
// sooner than one tick after the write, and an access that itself takes that
// long costs nothing more.
#pragma once

#include <cstdint>
#include <functional>

#include "io/PortIo.h"

namespace io {

inline constexpr uint32_t kTimerHz = 1193182;

// The nanoseconds that `ticks` timer periods take, rounded up.
uint64_t TicksToNanoseconds(uint32_t ticks);
// The ticks that cover `nanoseconds`, rounded up, at most 65535.
uint16_t TicksFor(uint64_t nanoseconds);

class Timer {
public:
    Timer(PortIo& port, Clock& clock) : port_(port), clock_(clock) {}

    // Waits until `ticks` periods have passed from now.
    void TimerDelay(uint16_t ticks);

    // The settling gap after the port write just made: the next access waits
    // for it in BeforeAccess.
    void DelayTick();
    // Called before every port access: waits out what is left of the gap.
    void BeforeAccess() {
        if (settled_ && clock_.Now() < settled_) clock_.WaitUntil(settled_);
    }

    void Delay12us() { TimerDelay(14); }
    void Delay100us() { TimerDelay(119); }
    void Delay2ms() { TimerDelay(2387); }
    void Delay10ms() { TimerDelay(11932); }
    void Delay500ms() { DelayIn10msParts(50); }
    // `parts` waits of 10 ms. A stop asked for ends it before its next part:
    // false then, true when it ran in full.
    bool DelayIn10msParts(int parts);
    void DelayWrite(uint16_t writeDelayTicks) { TimerDelay(writeDelayTicks); }
    // The time on the clock the waits are timed on, in nanoseconds.
    uint64_t Now() { return clock_.Now(); }

    // Runs between the 10 ms parts of a long wait.
    void OnLongWait(std::function<void()> hook) { onLongWait_ = std::move(hook); }
    // Asked before each 10 ms part of a long wait: true ends the wait there, so
    // that a stop is seen within 10 ms. Empty: the waits always run in full.
    void StopLongWaitsWhen(std::function<bool()> asked) { stopAsked_ = std::move(asked); }

private:
    PortIo& port_;
    Clock& clock_;
    uint64_t settled_ = 0;  // when the last write's gap has passed
    std::function<void()> onLongWait_;
    std::function<bool()> stopAsked_;
};

}  // namespace io
