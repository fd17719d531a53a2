// SPDX-License-Identifier: GPL-3.0-or-later
#include "KernelParport.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <utility>

#include <linux/parport.h>
#include <linux/ppdev.h>

namespace test {
namespace {

// A claim that nothing wakes sleeps this long at the most, so that a back end
// without a time limit of its own fails its test instead of hanging it.
constexpr int kLongestSleepMs = 10'000;

// Sets errno and returns -1, the failing return of the system call being modelled, so a caller can
// write `return Errno(ENOENT)`.
int Errno(int error) {
    errno = error;
    return -1;
}

// "ppdev0" for /dev/parport0: the driver names a device by its minor number, in hexadecimal.
std::string PpdevName(const std::string& device) {
    // This is the index just past the last non-digit, so the suffix is the trailing number.
    // "/dev/parport0" gives 0 and the name "ppdev0".
    const auto digits = device.find_last_not_of("0123456789") + 1;
    char name[32];
    std::snprintf(name, sizeof name, "ppdev%x", static_cast<unsigned>(std::stoul(device.substr(digits))));
    return name;
}

// Whether a stop signal could reach this thread now.
bool OpenToStops() {
    sigset_t mask;
    // A null new set reads the thread's current mask without changing it.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (!sigismember(&mask, stop)) return true;
    return false;
}

}  // namespace

KernelParport::KernelParport(sim::Bench& port, uint16_t base, std::string device, std::string record)
    : port_(port), base_(base), device_(std::move(device)), record_(std::move(record)), ppdevName_(PpdevName(device_)) {
    // The read end is non-blocking, so the drain loop in Claim stops once the pipe is empty
    // instead of blocking.
    [[maybe_unused]] const int made = pipe2(wake_, O_NONBLOCK | O_CLOEXEC);
    assert(made == 0);
    Record("none");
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

void KernelParport::Record(const std::string& holder) {
    if (!record_.empty()) std::ofstream(record_) << holder << "\n";
}

// A failure entry with `after` = 2 lets two calls pass, fails the third with `error`, and is then
// erased unless `forever` is set.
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
    const std::lock_guard held(state_);
    if (Fails(kOpen)) return -1;
    // Only the configured path opens. Each open gets a new fd, counting up from 100 and never
    // reused, with an unclaimed Device at kInitialControl.
    if (device_ != path) return Errno(ENOENT);
    ++opens_;
    const int fd = nextFd_++;
    devices_[fd] = Device{};
    return fd;
}

// The port to `fd`: its saved control value goes to the port.
void KernelParport::Give(int fd) {
    // The port goes to fd: fd leaves the wait list, the bench port is claimed, the saved control
    // value is written to base+2 and logged in restored_, and the record names this port's ppdev.
    Device& device = devices_.at(fd);
    holder_ = fd;
    device.waiting = false;
    waitList_.erase(std::remove(waitList_.begin(), waitList_.end(), fd), waitList_.end());
    port_.Claim(base_);
    control_ = device.control;
    port_.PortOut(base_ + 2, control_);
    restored_.push_back(control_);
    Record(ppdevName_);
}

// The holder lets go: the first waiter gets the port, and is woken.
void KernelParport::ReleasePort() {
    holder_.reset();
    port_.Release();
    Record("none");
    if (waitList_.empty()) return;
    Give(waitList_.front());
    // The byte is what wakes the ppoll of a sleeping Claim.
    [[maybe_unused]] const ssize_t woken = write(wake_[1], "x", 1);
}

// With the driver's lock held throughout, the state's only while awake.
int KernelParport::Claim(int fd, std::unique_lock<std::mutex>& state) {
    if (OpenToStops()) ++openToStops_;
    bool givenBack = false;
    // The armed race fires once: another driver becomes holder before this claim looks, and the
    // givenBack flag is consumed with it.
    if (takenAtNextClaim_) {
        holder_ = kAnother;
        Record(*takenAtNextClaim_);
        takenAtNextClaim_.reset();
        givenBack = std::exchange(givenBack_, false);
    }
    Device& device = devices_.at(fd);
    // holder_ == fd means an earlier claim of fd was cut short but was handed the port afterwards.
    if (!holder_ || *holder_ == fd) {  // free, or handed over while an earlier wait was cut short
        if (!holder_) Give(fd);
        device.claimed = true;
        return 0;
    }
    // A device whose earlier wait was cut short is already on the list and is not added twice.
    if (!device.waiting) {
        device.waiting = true;
        waitList_.push_back(fd);
    }
    ++slept_;
    // The release comes only after fd is on the wait list, so the port is handed over and the wake
    // byte is written before the sleep; the ppoll then returns at once.
    if (givenBack) ReleasePort();
    for (;;) {
        // Only state_ is let go while sleeping, so Close and the other-driver calls can run.
        // driver_, held by Ioctl, keeps every other ioctl waiting.
        state.unlock();
        pollfd woken{wake_[0], POLLIN, 0};
        const timespec longest{kLongestSleepMs / 1000, 0};
        const int ready = ppoll(&woken, 1, &longest, nullptr);
        // errno is saved before locking, since taking the lock may change it.
        const int error = errno;
        state.lock();
        if (ready < 0) return Errno(error);  // a signal: EINTR, and the device stays on the wait list
        if (ready == 0) return Errno(ETIMEDOUT);
        char drained[16];
        while (read(wake_[0], drained, sizeof drained) > 0) {
        }
        // A wake that handed the port to another device leads back to sleep. On EINTR or ETIMEDOUT
        // the device stays waiting.
        if (holder_ == fd) {
            // fd holds the port but is left unclaimed. The next PPCLAIM then finds holder_ == fd
            // and returns 0 at once.
            if (std::exchange(signalAtHandover_, false)) return Errno(EINTR);
            devices_.at(fd).claimed = true;
            return 0;
        }
    }
}

int KernelParport::Ioctl(int fd, unsigned long request, void* arg) {
    // driver_ is taken before state_ and held for the whole call, including a sleeping claim.
    const std::lock_guard driver(driver_);
    std::unique_lock state(state_);
    const auto found = devices_.find(fd);
    if (found == devices_.end()) return Errno(EBADF);
    Device& device = found->second;
    // The fd is checked first, so a bad fd gives EBADF without using up a scripted failure.
    if (Fails(request)) return -1;
    auto* byte = static_cast<unsigned char*>(arg);
    if (request == PPCLAIM) return device.claimed ? Errno(EINVAL) : Claim(fd, state);
    if (!device.claimed) return Errno(EINVAL);
    switch (request) {
        case PPRELEASE:
            // The port's current control value is saved into the device, for the next claim to
            // restore.
            device.control = control_;
            device.claimed = false;
            ReleasePort();
            return 0;
        case PPWDATA: port_.PortOut(base_, *byte); return 0;
        case PPWCONTROL:
            // The high four bits of the port are kept and the low four come from the caller: 0x0C
            // with byte 0xF5 gives 0x05.
            control_ = static_cast<uint8_t>((control_ & 0xF0) | (*byte & 0x0F));
            port_.PortOut(base_ + 2, control_);
            return 0;
        case PPRDATA: *byte = static_cast<unsigned char>(port_.PortIn(base_)); return 0;
        case PPRSTATUS: *byte = static_cast<unsigned char>(port_.PortIn(base_ + 1)); return 0;
        default: return Errno(EINVAL);
    }
}

// Closing takes no driver lock: the kernel's release of a file does not.
int KernelParport::Close(int fd) {
    const std::lock_guard held(state_);
    const auto found = devices_.find(fd);
    if (found == devices_.end()) return Errno(EBADF);
    waitList_.erase(std::remove(waitList_.begin(), waitList_.end(), fd), waitList_.end());
    // Releasing hands the port to the first waiter, if any.
    if (holder_ == fd) ReleasePort();  // the kernel releases what a program forgot to
    devices_.erase(found);
    return 0;
}

void KernelParport::HeldByAnother(const std::string& name) {
    const std::lock_guard held(state_);
    assert(!holder_);
    holder_ = kAnother;
    // An empty name removes the record file instead of writing it.
    if (name.empty())
        std::remove(record_.c_str());
    else
        Record(name);
    // The printer driver's state is left in the control register. The bench port is let go again,
    // but holder_ stays kAnother until ReleasedByAnother.
    port_.Claim(base_);
    control_ = kInitialControl;  // the printer driver's own state
    port_.PortOut(base_ + 2, control_);
    port_.Release();
}

void KernelParport::ReleasedByAnother() {
    const std::lock_guard held(state_);
    assert(holder_ == kAnother);
    ReleasePort();
}

void KernelParport::TakenAtNextClaim(const std::string& name, bool givenBack) {
    const std::lock_guard held(state_);
    // This arms a one-shot race that the next Claim consumes.
    takenAtNextClaim_ = name;
    givenBack_ = givenBack;
}

void KernelParport::SignalAtHandover() {
    const std::lock_guard held(state_);
    signalAtHandover_ = true;
}

int KernelParport::Opens() const {
    const std::lock_guard held(state_);
    return opens_;
}

std::vector<uint8_t> KernelParport::Restored() const {
    const std::lock_guard held(state_);
    return restored_;
}

int KernelParport::OpenDevices() const {
    const std::lock_guard held(state_);
    return static_cast<int>(devices_.size());
}

int KernelParport::Waiting() const {
    const std::lock_guard held(state_);
    return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d.second.waiting; }));
}

std::string KernelParport::Holder() const {
    const std::lock_guard held(state_);
    if (!holder_) return "none";
    // Any other driver reads as "another", whatever name the record was given.
    return *holder_ == kAnother ? "another" : ppdevName_;
}

int KernelParport::ClaimsThatSlept() const {
    const std::lock_guard held(state_);
    return slept_;
}

int KernelParport::ClaimsOpenToStops() const {
    const std::lock_guard held(state_);
    return openToStops_;
}

}  // namespace test
