// SPDX-License-Identifier: GPL-3.0-or-later
// A request to stop the running command: from a signal (Ctrl-C, kill, a closed
// terminal, a logout) or from the user in the window. The routines look at it
// before each byte and each step that changes the chip, and every 10 ms of a
// long wait, and end there, with the board at rest; a stop is an outcome like
// a failure, never an exception.
#pragma once

#include <atomic>

namespace device {

class StopRequest {
public:
    // Safe in a signal handler. `signal` is 0 when the user asked.
    void Request(int signal = 0) noexcept {
        signal_.store(signal, std::memory_order_relaxed);
        requested_.store(true, std::memory_order_release);
    }
    bool Requested() const noexcept { return requested_.load(std::memory_order_acquire); }
    // The signal that asked for the stop; 0 for none or the user.
    int Signal() const noexcept { return Requested() ? signal_.load(std::memory_order_relaxed) : 0; }
    void Clear() noexcept {
        requested_.store(false, std::memory_order_release);
        signal_.store(0, std::memory_order_relaxed);
    }

private:
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "a signal handler may only touch lock-free atomics");
    std::atomic<bool> requested_{false};
    std::atomic<int> signal_{0};
};

// A stop that came before the command touched the chip: while it waited for
// the lock or the port.
inline constexpr const char* kStoppedBeforeStart = "Stopped before the command began: the chip is as it was.";

}  // namespace device
