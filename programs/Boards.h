// SPDX-License-Identifier: GPL-3.0-or-later
// The board side of each program: the real parallel port, or the bench.
#pragma once

#include <string_view>

#include "io/HardwarePorts.h"
#include "io/Parports.h"
#include "io/PortTable.h"
#include "io/Timer.h"
#include "io/Unitio.h"
#include "shell/DeviceLayer.h"
#include "sim/BenchBoard.h"

namespace programs {

struct RealBoard {
    io::HardwarePortIo port;
    io::SteadyClock clock;
    io::Timer timer{port, clock};
    io::Board board{port, timer};
    // With the port cards the kernel lists, for the Port menu.
    shell::Hardware Parts(shell::DeviceLayer* device) {
        std::vector<io::Parport> cards;
        for (const io::Parport& listed : io::ListParports())
            if (!io::PortByBase(listed.base)) cards.push_back(listed);
        return {port, timer, board, device, cards};
    }
};

struct VirtualBoard {
    sim::BenchBoard bench;
    shell::Hardware Parts(shell::DeviceLayer* device) { return {bench.bench, bench.timer, bench.board, device, {}, true}; }
};

inline const char* const kBenchMarker = "  [virtual bench]";

}  // namespace programs
