// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/PortTable.h"

#include <cstdio>

namespace io {

std::optional<LptPort> PortByBase(uint16_t base) {
    for (const LptPort& port : kLptPorts)
        if (port.base == base) return port;
    return std::nullopt;
}

std::string PortAddressText(uint16_t base) {
    char text[8];
    // At least three hex digits: 0x42 gives "0x042" and 0xD010 gives "0xD010"; eight chars hold
    // "0x", four digits and the NUL.
    std::snprintf(text, sizeof text, "0x%03X", base);
    return text;
}

}  // namespace io
