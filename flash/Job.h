// SPDX-License-Identifier: GPL-3.0-or-later
// What a family routine works on: the socket, the chip, the image and where
// progress goes. The routines take it and return their outcome.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "device/Outcome.h"
#include "device/Progress.h"
#include "flash/FlashCatalogue.h"
#include "flash/FlashSocket.h"

namespace flash {

struct Job {
    FlashSocket& s;
    const DeviceEntry& chip;
    std::span<uint16_t> image;  // the chip image: entry index = chip address
    device::ProgressSink& progress;
};

// What a signature read collects; which byte is which is the family's.
using SignatureBytes = std::array<uint8_t, 4>;

// How far a lock routine got: the program bits it programmed, and whether a
// stop ended it before the rest.
struct ProgramBitsDone {
    uint16_t programmed = 0;
    bool stopped = false;
};

// What each family does for each entry.
struct FamilyRoutines {
    device::Outcome (*blankCheck)(Job&);
    device::Outcome (*read)(Job&);  // good, or stopped
    device::Outcome (*verify)(Job&);
    device::Outcome (*write)(Job&);
    ProgramBitsDone (*programLockBits)(Job&, uint16_t programBits);
    std::string (*signature)(Job&);  // the report
    device::Outcome (*erase)(Job&);  // the chip erase alone, the board at rest after it: good, or stopped
};

const FamilyRoutines& RoutinesOf(Family family);

}  // namespace flash
