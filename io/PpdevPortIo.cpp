// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/PpdevPortIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <linux/parport.h>
#include <linux/ppdev.h>

#include "io/PortTable.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace io {
namespace {

std::string Named(const Parport& port) {
    return "The parallel port at " + PortAddressText(port.base) + " (" + port.device + ")";
}

std::atomic<bool> alarmRang{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnAlarm(int) { alarmRang.store(true); }

// Interrupts this thread's claim after `patience`: the kernel's wait for a
// port that another holds has no time limit of its own, and would freeze the
// window without a word.
class ClaimAlarm {
public:
    explicit ClaimAlarm(std::chrono::milliseconds patience) {
        alarmRang.store(false);
        struct sigaction action {};
        action.sa_handler = OnAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the waiting call must come back
        sigaction(SIGALRM, &action, &savedAction_);
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_UNBLOCK, &alarm, &savedMask_);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;  // this thread, the one in the claim
        event.sigev_signo = SIGALRM;
        event.sigev_notify_thread_id = gettid();
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        armed_ = true;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(patience);
        itimerspec when{};
        when.it_value.tv_sec = seconds.count();
        when.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(patience - seconds).count();
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        timer_settime(timer_, 0, &when, nullptr);
    }
    ~ClaimAlarm() {
        if (armed_) timer_delete(timer_);  // a signal it sent has been handled by now
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
        sigaction(SIGALRM, &savedAction_, nullptr);
    }
    ClaimAlarm(const ClaimAlarm&) = delete;
    ClaimAlarm& operator=(const ClaimAlarm&) = delete;

    bool Rang() const { return alarmRang.load(); }

private:
    struct sigaction savedAction_ {};
    sigset_t savedMask_{};
    timer_t timer_{};
    bool armed_ = false;
};

// Who holds the port, and what the user can do about it.
std::string BusyText(const Parport& port, const ParportPaths& paths, std::chrono::milliseconds patience) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(patience.count()) / 1000);
    const std::string waited = " did not come free within " + std::string(seconds) + " s";
    const auto holder = ParportHolder(port.number, paths);
    if (holder && holder->starts_with("lp"))
        return Named(port) + " is held by the kernel's printer driver (" + *holder + ") and" + waited +
               ".\nLet any printing on it finish, or unload the printer driver (sudo modprobe -r lp), then try again.";
    if (holder && holder->starts_with("ppdev"))
        return Named(port) + " is held by another program that uses " + port.device + " and" + waited +
               ".\n'fuser -v " + port.device + "' shows which; let it finish or end it, then try again.";
    if (holder)
        return Named(port) + " is held by the kernel driver " + *holder + " and" + waited +
               ".\nUnload that driver, or let it finish, then try again.";
    return Named(port) + waited + ": another program or driver (for example the printer driver lp) holds it.\n"
           "Let it finish, or unload the printer driver (sudo modprobe -r lp), then try again.";
}

}  // namespace

PpdevCalls PpdevCalls::System() {
    return {[](const char* path, int flags) { return ::open(path, flags); },
            [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); },
            [](int fd) { return ::close(fd); }};
}

PpdevPortIo::~PpdevPortIo() {
    Release();
    for (const Device& device : devices_) calls_.close(device.fd);
}

PpdevPortIo::Device* PpdevPortIo::Opened(const Parport& port, std::string& why) {
    for (Device& device : devices_)
        if (device.port == port) return &device;
    const int fd = calls_.open(port.device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        why = port.device + ": " + std::strerror(error);
        errno = error;  // for the caller's judgement
        return nullptr;
    }
    return &devices_.emplace_back(Device{port, fd});
}

void PpdevPortIo::Forget(const Device& device) {
    calls_.close(device.fd);
    devices_.remove_if([&](const Device& d) { return &d == &device; });
}

std::string PpdevPortIo::Claim(uint16_t portBase) {
    Release();
    refusal_ = Refusal::None;
    const auto port = ParportAt(portBase, paths_);
    if (!port) {
        refusal_ = Refusal::NoPort;
        return "no parallel port of this system is at " + PortAddressText(portBase) + " (" + paths_.proc + ")";
    }
    std::string why;
    Device* device = Opened(*port, why);
    if (!device) {
        refusal_ = errno == EACCES || errno == EPERM ? Refusal::NoPermission : Refusal::NoAccess;
        return why;
    }
    int error = 0;
    bool rang = false;
    {
        ClaimAlarm alarm(patience_);
        if (calls_.ioctl(device->fd, PPCLAIM, nullptr) == 0) {
            claimed_ = device;
            return {};
        }
        error = errno;
        rang = alarm.Rang();
    }
    // A device whose wait was cut short stays on the kernel's wait list, which
    // would hand it the port later and keep others off: closing it takes it off.
    Forget(*device);
    if (error == EINTR && rang) {
        refusal_ = Refusal::Busy;
        return BusyText(*port, paths_, patience_);
    }
    if (error == EINTR) {
        refusal_ = Refusal::Interrupted;
        return "the wait for " + port->device + " was interrupted";
    }
    refusal_ = Refusal::NoAccess;
    return port->device + ": claim: " + std::strerror(error);
}

void PpdevPortIo::Release() {
    if (!claimed_) return;
    const Device* device = claimed_;
    claimed_ = nullptr;
    if (calls_.ioctl(device->fd, PPRELEASE, nullptr) != 0) Forget(*device);  // closing releases it too
}

void PpdevPortIo::Lost(const char* what) const {
    throw PortError(Named(claimed_->port) + " stopped answering: " + what + " failed: " + std::strerror(errno) + ".");
}

void PpdevPortIo::PortOut(uint16_t port, uint16_t value) {
    if (!claimed_) return;
    unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    const uint16_t base = claimed_->port.base;
    if (port == base && calls_.ioctl(claimed_->fd, PPWDATA, &byte) != 0) Lost("writing its data register");
    if (port == base + 2 && calls_.ioctl(claimed_->fd, PPWCONTROL, &byte) != 0) Lost("writing its control register");
}

// The claimed device's descriptor is a plain int, and ioctl a system call.
void PpdevPortIo::PortOutFromHandler(uint16_t port, uint8_t value) noexcept {
    const Device* device = claimed_;
    if (!device) return;
    unsigned char byte = value;
    if (port == device->port.base) calls_.ioctl(device->fd, PPWDATA, &byte);
    if (port == device->port.base + 2) calls_.ioctl(device->fd, PPWCONTROL, &byte);
}

uint16_t PpdevPortIo::PortIn(uint16_t port) {
    unsigned char byte = 0xFF;
    if (!claimed_) return byte;
    const uint16_t base = claimed_->port.base;
    if (port == base && calls_.ioctl(claimed_->fd, PPRDATA, &byte) != 0) Lost("reading its data register");
    if (port == base + 1 && calls_.ioctl(claimed_->fd, PPRSTATUS, &byte) != 0) Lost("reading its status register");
    return byte;
}

}  // namespace io
