// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/Parports.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace io {
namespace {

// "parport12" -> 12; none for any other name.
std::optional<int> NumberOf(const std::string& name) {
    constexpr std::string_view prefix = "parport";
    // "parport" with no digits after it is refused.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
    int number = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data() + prefix.size(), end, number);
    // Everything after the prefix must be digits: "parport1a" stops at 'a' and is refused.
    if (error != std::errc() || at != end) return std::nullopt;
    return number;
}

}  // namespace

std::vector<Parport> ListParports(const ParportPaths& paths) {
    std::vector<Parport> ports;
    std::error_code error;
    // The error_code form turns a missing or unreadable folder into an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(paths.proc, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = NumberOf(name);
        if (!number) continue;
        std::ifstream file(entry.path() / "base-addr");
        unsigned long base = 0;  // decimal, as the kernel writes it, before the upper range
        // A port whose base is unreadable, zero or above 0xFFFF is skipped.
        if (!(file >> base) || base == 0 || base > 0xFFFF) continue;
        // The device node is named after the folder entry, such as "/dev/parport0".
        ports.push_back({*number, static_cast<uint16_t>(base), paths.dev + "/" + name});
    }
    // Directory order is unspecified, so the ports are sorted by number.
    std::sort(ports.begin(), ports.end(), [](const Parport& a, const Parport& b) { return a.number < b.number; });
    return ports;
}

// Every look-up reads the kernel's list afresh, so a port added or removed in the meantime is
// seen.
std::optional<Parport> ParportAt(uint16_t base, const ParportPaths& paths) {
    for (const Parport& port : ListParports(paths))
        if (port.base == base) return port;
    return std::nullopt;
}

std::optional<Parport> ParportNumbered(int number, const ParportPaths& paths) {
    for (const Parport& port : ListParports(paths))
        if (port.number == number) return port;
    return std::nullopt;
}

std::optional<std::string> ParportHolder(int number, const ParportPaths& paths) {
    // Only the first word of devices/active is read; a missing file and "none" both give no
    // holder.
    std::ifstream file(paths.proc + "/parport" + std::to_string(number) + "/devices/active");
    std::string name;
    if (!(file >> name) || name == "none") return std::nullopt;
    return name;
}

}  // namespace io
