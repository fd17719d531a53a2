// SPDX-License-Identifier: GPL-3.0-or-later
// The parallel ports the kernel knows, as /proc/sys/dev/parport lists them:
// their numbers, base addresses and ppdev device nodes, and who holds one.
// Port cards (PCI, PCIe) sit at addresses such as 0xD010, beside the three
// standard ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace io {

// Where the kernel describes its parallel ports and where their devices are.
struct ParportPaths {
    std::string proc = "/proc/sys/dev/parport";
    std::string dev = "/dev";
};

struct Parport {
    int number;          // N of parportN
    uint16_t base;       // I/O base address
    std::string device;  // "/dev/parportN"
    bool operator==(const Parport&) const = default;
};

// Every port the kernel lists, by number.
std::vector<Parport> ListParports(const ParportPaths& paths = {});
std::optional<Parport> ParportAt(uint16_t base, const ParportPaths& paths = {});
std::optional<Parport> ParportNumbered(int number, const ParportPaths& paths = {});

// The device the kernel has given the port to right now, as it names it
// ("lp0" for the printer driver, "ppdev0" for a program on /dev/parport0);
// none when the port is free or the kernel does not say.
std::optional<std::string> ParportHolder(int number, const ParportPaths& paths = {});

}  // namespace io
