// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/LastResort.h"

#include <time.h>

#include <atomic>

#include "io/Timer.h"

namespace io {
namespace {

// Lock-free, as the static_assert checks, so a signal handler may set and read it.
std::atomic<bool> frozen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

uint64_t MonotonicNow() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

void WriteRestAtOnce(PortIo& port, const RestWrites& rest) noexcept {
    // An empty or overflowed list writes nothing, since only the whole recorded sequence is known
    // to bring the board to rest.
    if (!rest.Usable()) return;
    const uint64_t tick = TicksToNanoseconds(1);
    for (size_t i = 0; i < rest.count; ++i) {
        port.PortOutFromHandler(rest.writes[i].port, rest.writes[i].value);
        // The wait spins on the monotonic clock instead of sleeping, and calls only clock_gettime.
        const uint64_t settled = MonotonicNow() + tick;
        while (MonotonicNow() < settled) {
        }
    }
}

void FreezePorts() noexcept { frozen.store(true); }
bool PortsFrozen() noexcept { return frozen.load(); }

}  // namespace io
