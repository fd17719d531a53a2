// SPDX-License-Identifier: GPL-3.0-or-later
// A parallel port this process may not use: every claim is refused with
// `reason` (its base address where it names one), and every access a command
// would make anyway is counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "io/PortIo.h"

namespace test {

struct RefusingPort : io::PortIo {
    explicit RefusingPort(std::string because) : reason(std::move(because)) {}
    std::string Claim(uint16_t, const std::function<bool()>& = {}) override { return reason; }
    void Release() override {}
    void PortOut(uint16_t, uint16_t) override { ++touched; }
    uint16_t PortIn(uint16_t) override { return ++touched, 0xFF; }
    std::string reason;
    int touched = 0;
};

}  // namespace test
