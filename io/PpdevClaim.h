// SPDX-License-Identifier: GPL-3.0-or-later
// The one call of the ppdev back end that may sleep in the kernel: PPCLAIM.
// The kernel runs every ppdev call of the whole machine under one lock, so a
// claim that sleeps there freezes every other ppdev program, a holder's
// release included. The back end therefore claims only once the kernel's
// record shows the port free; this call covers the narrow race in which
// another takes the port between that look and the claim.
#pragma once

#include <chrono>
#include <functional>

namespace io {

// Calls `claim` (the ioctl; 0 or -1 with errno) with every signal blocked on
// this thread but a backstop alarm, which cuts the call short (EINTR) when
// it has slept for `backstop`. So no stop signal ever interrupts a claim
// half-way, and a claim that lost the race holds the kernel's lock no longer
// than the backstop. Returns 0, or the call's errno.
int ClaimWithBackstop(const std::function<int()>& claim, std::chrono::milliseconds backstop);

}  // namespace io
