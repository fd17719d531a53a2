// SPDX-License-Identifier: GPL-3.0-or-later
#include "KernelParport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>

#include <linux/parport.h>
#include <linux/ppdev.h>

namespace test {
namespace {

// A claim that nothing wakes sleeps this long at the most, so that a back end
// without a time limit of its own fails its test instead of hanging it.
constexpr int kLongestSleepMs = 10'000;

int Errno(int error) {
    errno = error;
    return -1;
}

}  // namespace

KernelParport::KernelParport(sim::Bench& port, uint16_t base, std::string device)
    : port_(port), base_(base), device_(std::move(device)) {
    [[maybe_unused]] const int made = pipe2(wake_, O_NONBLOCK | O_CLOEXEC);
    assert(made == 0);
}

KernelParport::~KernelParport() {
    close(wake_[0]);
    close(wake_[1]);
}

io::PpdevCalls KernelParport::Calls() {
    return {[this](const char* path, int) { return Open(path); },
            [this](int fd, unsigned long request, void* arg) { return Ioctl(fd, request, arg); },
            [this](int fd) { return Close(fd); }};
}

bool KernelParport::Fails(unsigned long request) {
    const auto found = failures_.find(request);
    if (found == failures_.end()) return false;
    Failure& failure = found->second;
    if (failure.after > 0) {
        --failure.after;
        return false;
    }
    errno = failure.error;
    if (!failure.forever) failures_.erase(found);
    return true;
}

int KernelParport::Open(const char* path) {
    if (Fails(kOpen)) return -1;
    if (device_ != path) return Errno(ENOENT);
    ++opens_;
    const int fd = nextFd_++;
    devices_[fd] = Device{};
    return fd;
}

int KernelParport::Waiting() const {
    return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d.second.waiting; }));
}

// The port to `fd`: its saved control value goes to the port.
void KernelParport::Give(int fd) {
    Device& device = devices_.at(fd);
    holder_ = fd;
    device.waiting = false;
    waitList_.erase(std::remove(waitList_.begin(), waitList_.end(), fd), waitList_.end());
    port_.Claim(base_);
    control_ = device.control;
    port_.PortOut(base_ + 2, control_);
    restored_.push_back(control_);
}

// The holder lets go: the first waiter gets the port, and is woken.
void KernelParport::ReleasePort() {
    holder_.reset();
    port_.Release();
    if (waitList_.empty()) return;
    Give(waitList_.front());
    [[maybe_unused]] const ssize_t woken = write(wake_[1], "x", 1);
}

int KernelParport::Claim(int fd, Device& device) {
    if (!holder_ || *holder_ == fd) {  // free, or handed over while an earlier wait was cut short
        if (!holder_) Give(fd);
        device.claimed = true;
        return 0;
    }
    if (!device.waiting) {
        device.waiting = true;
        waitList_.push_back(fd);
    }
    for (;;) {
        pollfd woken{wake_[0], POLLIN, 0};
        const timespec longest{kLongestSleepMs / 1000, 0};
        const int ready = ppoll(&woken, 1, &longest, nullptr);
        if (ready < 0) return -1;  // a signal: EINTR, and the device stays on the wait list
        if (ready == 0) return Errno(ETIMEDOUT);
        char drained[16];
        while (read(wake_[0], drained, sizeof drained) > 0) {
        }
        if (holder_ == fd) {
            device.claimed = true;
            return 0;
        }
    }
}

int KernelParport::Ioctl(int fd, unsigned long request, void* arg) {
    const auto found = devices_.find(fd);
    if (found == devices_.end()) return Errno(EBADF);
    Device& device = found->second;
    if (Fails(request)) return -1;
    auto* byte = static_cast<unsigned char*>(arg);
    if (request == PPCLAIM) return device.claimed ? Errno(EINVAL) : Claim(fd, device);
    if (!device.claimed) return Errno(EINVAL);
    switch (request) {
        case PPRELEASE:
            device.control = control_;
            device.claimed = false;
            ReleasePort();
            return 0;
        case PPWDATA: port_.PortOut(base_, *byte); return 0;
        case PPWCONTROL:
            control_ = static_cast<uint8_t>((control_ & 0xF0) | (*byte & 0x0F));
            port_.PortOut(base_ + 2, control_);
            return 0;
        case PPRDATA: *byte = static_cast<unsigned char>(port_.PortIn(base_)); return 0;
        case PPRSTATUS: *byte = static_cast<unsigned char>(port_.PortIn(base_ + 1)); return 0;
        default: return Errno(EINVAL);
    }
}

int KernelParport::Close(int fd) {
    const auto found = devices_.find(fd);
    if (found == devices_.end()) return Errno(EBADF);
    waitList_.erase(std::remove(waitList_.begin(), waitList_.end(), fd), waitList_.end());
    if (holder_ == fd) ReleasePort();  // the kernel releases what a program forgot to
    devices_.erase(found);
    return 0;
}

void KernelParport::HeldByAnother() {
    assert(!holder_);
    holder_ = kAnother;
    port_.Claim(base_);
    control_ = kInitialControl;  // the printer driver's own state
    port_.PortOut(base_ + 2, control_);
    port_.Release();
}

void KernelParport::ReleasedByAnother() {
    assert(holder_ == kAnother);
    ReleasePort();
}

}  // namespace test
