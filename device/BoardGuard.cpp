// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/BoardGuard.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace device {
namespace {

// A few commands may hold boards at once in one process (tests run several).
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<StopRequest*> stop{nullptr};
    std::atomic<io::PortIo*> port{nullptr};
    std::atomic<pid_t> thread{0};
    std::atomic<bool> restReady{false};
    io::RestWrites rest;
};
constexpr int kSlots = 8;
std::array<Slot, kSlots> slots;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<StopRequest*>::is_always_lock_free && std::atomic<io::PortIo*>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

// Installing and putting back the dispositions; never taken in a handler.
std::mutex guardMutex;
int holds = 0;

struct Saved {
    struct sigaction action {};
    bool taken = false;  // the guard put its own in place
};
std::array<Saved, NSIG> saved;
std::atomic<int> heldTerminalStop{0};
std::atomic<bool> rested{false};
std::atomic<bool> ending{false};
std::terminate_handler previousTerminate = nullptr;

bool Defaulted(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

void RestEveryHeldBoard() noexcept {
    if (rested.exchange(true)) return;  // once: another thread or hook is at it, or did it
    io::FreezePorts();
    for (Slot& slot : slots)
        if (slot.used.load() && slot.restReady.load())
            if (io::PortIo* port = slot.port.load()) io::WriteRestAtOnce(*port, slot.rest);
}

bool AnyHeld() noexcept {
    for (const Slot& slot : slots)
        if (slot.used.load()) return true;
    return false;
}

void OnEndingSignal(int signal) {
    bool held = false;
    for (Slot& slot : slots)
        if (slot.used.load())
            if (StopRequest* stop = slot.stop.load()) {
                stop->Request(signal);
                held = true;
            }
    if (held) return;
    TakeDefaultAction(signal);  // the board was let go meanwhile
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    RestEveryHeldBoard();
    // The disposition from before the guard, and the signal again: a fault
    // comes back when its instruction runs again, a sent signal is raised.
    sigaction(signal, &saved[static_cast<size_t>(signal)].action, nullptr);
    if (!info || info->si_code <= 0) raise(signal);
}

void OnTerminalStop(int signal) { heldTerminalStop.store(signal); }

void OnTerminate() {
    RestEveryHeldBoard();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void Sleep1ms() {
    timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
}

// exit() or quick_exit() while a command holds the board.
void OnExit() {
    if (!AnyHeld()) return;
    ending.store(true);
    const pid_t me = gettid();
    bool others = false;
    for (Slot& slot : slots) {
        if (!slot.used.load() || slot.thread.load() == me) continue;
        if (StopRequest* stop = slot.stop.load()) stop->Request(0);
        others = true;
    }
    // A command on this thread will never run again: its rest is written now.
    // One on another thread stops at its next byte or step and rests the board
    // itself, unless it does not come back in time.
    const auto giveUp = std::chrono::steady_clock::now() + kEndingPatience;
    const auto othersHold = [me] {
        for (const Slot& slot : slots)
            if (slot.used.load() && slot.thread.load() != me) return true;
        return false;
    };
    while (others && othersHold() && std::chrono::steady_clock::now() < giveUp) Sleep1ms();
    if (AnyHeld()) RestEveryHeldBoard();
}

void Take(int signal, void (*handler)(int), int flags = SA_RESTART) {
    Saved& s = saved[static_cast<size_t>(signal)];
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);  // one handler at a time
    action.sa_flags = flags;
    s.taken = sigaction(signal, &action, &s.action) == 0;
}

void Install() {
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        std::atexit(OnExit);
        std::at_quick_exit(OnExit);
        previousTerminate = std::set_terminate(OnTerminate);
    });
    rested.store(false);
    for (const int signal : EndingSignals()) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) == 0 && Defaulted(now)) Take(signal, OnEndingSignal);
    }
    if (struct sigaction now {}; sigaction(SIGPIPE, nullptr, &now) == 0 && Defaulted(now))
        Take(SIGPIPE, SIG_IGN, 0);
    // Ctrl-Z must not freeze a command with the socket powered: it takes effect
    // once the board is at rest. Output to the terminal from the background goes on.
    heldTerminalStop.store(0);
    Take(SIGTSTP, OnTerminalStop);
    Take(SIGTTOU, SIG_IGN, 0);
    Take(SIGTTIN, SIG_IGN, 0);
    for (const int signal : FatalSignals()) {
        Saved& s = saved[static_cast<size_t>(signal)];
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        s.taken = sigaction(signal, &action, &s.action) == 0;
    }
}

void PutBack() {
    for (size_t signal = 1; signal < saved.size(); ++signal)
        if (saved[signal].taken) {
            sigaction(static_cast<int>(signal), &saved[signal].action, nullptr);
            saved[signal].taken = false;
        }
    if (const int stop = heldTerminalStop.exchange(0)) raise(stop);
}

}  // namespace

const std::vector<int>& EndingSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list{SIGHUP,    SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                              SIGXCPU,   SIGXFSZ,   SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) list.push_back(signal);
        return list;
    }();
    return signals;
}

const std::vector<int>& FatalSignals() {
    static const std::vector<int> signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
    return signals;
}

BoardHold::BoardHold(StopRequest& stop, io::PortIo& port) {
    (void)EndingSignals();  // built here, never first in a handler
    const std::lock_guard lock(guardMutex);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[static_cast<size_t>(i)];
        if (slot.used.load()) continue;
        slot.restReady.store(false);
        slot.stop.store(&stop);
        slot.port.store(&port);
        slot.thread.store(gettid());
        slot.used.store(true);
        slot_ = i;
        break;
    }
    if (holds++ == 0) Install();
}

BoardHold::~BoardHold() {
    const std::lock_guard lock(guardMutex);
    if (slot_ >= 0) {
        Slot& slot = slots[static_cast<size_t>(slot_)];
        slot.used.store(false);
        slot.restReady.store(false);
        slot.stop.store(nullptr);
        slot.port.store(nullptr);
    }
    if (--holds == 0) PutBack();
}

void BoardHold::RestIs(const io::RestWrites& rest) {
    if (slot_ < 0 || !rest.Usable()) return;
    Slot& slot = slots[static_cast<size_t>(slot_)];
    slot.restReady.store(false);  // never half a list
    slot.rest = rest;
    slot.restReady.store(true);
}

bool ProcessIsEnding() noexcept { return ending.load(); }

namespace {

void (*programEnds)(int) noexcept = nullptr;

void OnProgramsEndingSignal(int signal) {
    for (Slot& slot : slots)
        if (slot.used.load())
            if (StopRequest* stop = slot.stop.load()) stop->Request(signal);
    programEnds(signal);
}

}  // namespace

void EndOnSignals(void (*ended)(int signal) noexcept) {
    (void)EndingSignals();  // built here, never first in a handler
    programEnds = ended;
    struct sigaction action {};
    action.sa_handler = OnProgramsEndingSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndingSignals()) {
        struct sigaction now {};
        // One the user's shell ignores (nohup's SIGHUP) stays ignored.
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
}

void TakeDefaultAction(int signal) noexcept {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace device
