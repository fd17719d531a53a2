// SPDX-License-Identifier: GPL-3.0-or-later
// A process that ends in the middle of a Write on the bench, the way the test
// names: as a library's exit() would end it, std::terminate, a fault, or on
// another thread while the command runs on its own, as the window's does.
// The bench keeps the socket's state in the chips folder's lines file, which
// the test reads after the process is gone.
//
// Usage: way_out_probe CHIPS-FOLDER WAY [ppdev]
// WAY: exit, quick-exit, exit-on-main-thread, terminate, segv, ill, bus, fpe, abort
// With ppdev the command drives the bench's board through the ppdev back end
// and a model of the kernel's driver, whose port list is made beside the chips.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <string>
#include <thread>

#include "KernelParport.h"
#include "device/PortSession.h"
#include "io/PpdevPortIo.h"
#include "device/Progress.h"
#include "programs/FlashChipKind.h"
#include "programs/VirtualChips.h"
#include "shell/CorvinaDevice.h"

namespace {

// Where the Write is when the way out is taken: in its program pass.
constexpr uint16_t kWhere = 0x04FF;

// A page the process may not touch: a write there is a real fault.
volatile int* Forbidden() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(page);
}

void TakeWayOut(const std::string& way) {
    if (way == "exit") std::exit(3);
    if (way == "quick-exit") std::quick_exit(4);
    if (way == "terminate") std::terminate();
    if (way == "segv") *Forbidden() = 1;  // a real fault, at this instruction
    if (way == "ill") __builtin_trap();
    if (way == "bus") raise(SIGBUS);
    if (way == "fpe") raise(SIGFPE);
    if (way == "abort") std::abort();
}

// Takes the way out at kWhere, and hears the stop.
class WayOut : public device::NoProgress {
public:
    WayOut(const device::StopRequest& stop, std::function<void()> there) : stop_(stop), there_(std::move(there)) {}
    void ShowProgress(uint16_t address) override {
        if (address == kWhere) there_();
    }
    bool StopRequested() const override { return stop_.Requested(); }

private:
    const device::StopRequest& stop_;
    std::function<void()> there_;
};

}  // namespace

// The kernel's list with one port, parport0 at 0x378, in `folder`.
io::ParportPaths KernelList(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "proc/parport0/devices");
    std::filesystem::create_directories(folder / "dev");
    std::ofstream(folder / "proc/parport0/base-addr") << "888\t1912\n";
    return {folder / "proc", folder / "dev"};
}

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "ppdev")) {
        std::cerr << "usage: way_out_probe CHIPS-FOLDER WAY [ppdev]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string way = argv[2];
    sim::Bench bench(0x378);
    std::optional<test::KernelParport> kernel;
    std::optional<io::PpdevPortIo> ppdev;
    if (argc == 4) {
        const io::ParportPaths paths = KernelList(folder.parent_path() / "kernel");
        kernel.emplace(bench, 0x378, paths.dev + "/parport0", paths.proc + "/parport0/devices/active");
        ppdev.emplace(paths, kernel->Calls());
    }
    io::PortIo& port = ppdev ? static_cast<io::PortIo&>(*ppdev) : bench;
    io::Timer timer(port, bench);
    io::Board board(port, timer);

    shell::CorvinaState state;
    state.DeviceType = 1;  // the 89C52
    state.DeviceSize = 0x2000;
    for (uint32_t a = 0; a < state.DeviceSize; ++a) state.DataBuffer[a] = static_cast<uint16_t>(a * 7 & 0xFF);
    shell::CorvinaDevice flash(state, board);
    programs::VirtualChips<programs::FlashChipKind> chips(state, bench, flash, folder);
    chips.StartUpBoard();
    device::StopRequest stop;
    device::PortSession session(port, timer, board, [&] { chips.RestAtStart(); });
    session.StopOn(&stop);

    if (way == "exit-on-main-thread") {
        // The window's way: the command on a thread of its own, the library's
        // exit() on the main thread while it runs.
        std::atomic<bool> there{false};
        WayOut progress(stop, [&] { there.store(true); });
        std::thread command([&] { session.Run(0x378, [&] { chips.WriteDevice(progress); }); });
        while (!there.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(5);
    }
    WayOut progress(stop, [&] { TakeWayOut(way); });
    const std::string refused = session.Run(0x378, [&] { chips.WriteDevice(progress); });
    std::cerr << "the way out was not taken: " << (refused.empty() ? "the write ended" : refused) << "\n";
    return 1;
}
