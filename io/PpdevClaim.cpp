// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/PpdevClaim.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace io {
namespace {

constexpr int kBackstopSignal = SIGALRM;

// The backstop's signal has one handler per process: one claim at a time sets it.
std::mutex claiming;

void OnBackstop(int) {}

// Every signal waits while the claim runs, but the backstop's and those a
// fault raises in this thread, which cannot wait.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigfillset(&held);
        for (const int open : {kBackstopSignal, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&held, open);
        pthread_sigmask(SIG_SETMASK, &held, &saved_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_{};
};

// The alarm, sent to this thread, the one in the claim.
class Backstop {
public:
    explicit Backstop(std::chrono::milliseconds after) {
        struct sigaction action {};
        action.sa_handler = OnBackstop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the sleeping call must come back
        sigaction(kBackstopSignal, &action, &savedAction_);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kBackstopSignal;
        event.sigev_notify_thread_id = gettid();
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        armed_ = true;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after);
        itimerspec when{};
        when.it_value.tv_sec = seconds.count();
        when.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(after - seconds).count();
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        timer_settime(timer_, 0, &when, nullptr);
    }
    ~Backstop() {
        // The signal is open on this thread: one the timer sent has been handled by now.
        if (armed_) timer_delete(timer_);
        sigaction(kBackstopSignal, &savedAction_, nullptr);
    }
    Backstop(const Backstop&) = delete;
    Backstop& operator=(const Backstop&) = delete;

private:
    struct sigaction savedAction_ {};
    timer_t timer_{};
    bool armed_ = false;
};

}  // namespace

int ClaimWithBackstop(const std::function<int()>& claim, std::chrono::milliseconds backstop) {
    const std::lock_guard one(claiming);
    const SignalsHeld held;
    int error = 0;
    {
        const Backstop alarm(backstop);
        if (claim() != 0) error = errno;
    }
    return error;
}

}  // namespace io
