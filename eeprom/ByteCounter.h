// SPDX-License-Identifier: GPL-3.0-or-later
// Progress as Quillon's routines count it: the block of the first address,
// then before every 256th byte the block of that byte's address.
#pragma once

#include <cstdint>

#include "device/Progress.h"

namespace eeprom {

class ByteCounter {
public:
    ByteCounter(device::ProgressSink& progress, uint32_t first) : progress_(progress) { Show(first); }
    void Next(uint32_t address) {
        if (count_ == 256) Show(address);
        ++count_;
    }

private:
    void Show(uint32_t address) {
        progress_.ShowProgress(static_cast<uint16_t>(address | 0xFF));
        count_ = 0;
    }
    device::ProgressSink& progress_;
    int count_ = 0;
};

}  // namespace eeprom
