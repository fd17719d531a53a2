// SPDX-License-Identifier: GPL-3.0-or-later
// Quillon's five routines, each written once and run for every device
// through its signal scheme: read, blank check and verify, which only read,
// and write and erase, which program one byte at a time with the chosen
// delay and then read everything back. A stop request ends a pass before
// its next byte (or page or sector cycle), and the power-up's wait within
// 10 ms, with the board at rest.
#pragma once

#include <cstdint>
#include <span>

#include "device/Outcome.h"
#include "device/Progress.h"
#include "eeprom/EepromCatalogue.h"
#include "eeprom/EepromSocket.h"

namespace eeprom {

// Which stretch of the buffer goes to which device addresses.
struct Window {
    uint16_t bufferStart = 0;
    uint16_t bufferEnd = 0;    // inclusive
    uint16_t deviceStart = 0;  // receives the buffer's entry at bufferStart
};

struct Job {
    EepromSocket& s;
    const DeviceEntry& chip;
    std::span<uint16_t> image;  // the chip image: the buffer
    Window window;              // Write and Verify
    uint16_t writeDelayTicks;
    device::ProgressSink& progress;
    // Each fixed delay's end is judged by a look at the part; off once a cycle
    // that looked busy never ended: a byte the part did not take, which the
    // verify reports.
    bool judgeDelay = true;
    // Every load opens with the enable sequence: a protected part takes the
    // write and stays protected, an unprotected one becomes protected.
    bool protect = false;
    // Write and Erase lift the protection before their pass.
    bool unprotectFirst = false;
};

device::Outcome Read(Job& job);  // good, or stopped
device::Outcome BlankCheck(Job& job);
device::Outcome Verify(Job& job);
device::Outcome Write(Job& job);
device::Outcome Erase(Job& job);
// The part's software data protection switched on, or off.
device::Outcome SetProtection(Job& job);
device::Outcome RemoveProtection(Job& job);

}  // namespace eeprom
