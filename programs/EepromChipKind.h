// SPDX-License-Identifier: GPL-3.0-or-later
// quillon-sim's kind of virtual chip: a parallel EEPROM of the catalogue,
// whose files are <chip>.bin and, once its software data protection has been
// switched, <chip>.state:
//   protection on          or off
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "programs/ChipFiles.h"
#include "sim/EepromChip.h"

namespace programs {

struct EepromChipKind {
    using Chip = sim::EepromChip;
    using State = sim::EepromChipState;
    static constexpr RestFile kRest{".state", "the software data protection"};

    // The part's name for the device type; empty for none.
    static std::string_view ChipOf(uint16_t deviceType);
    static std::string RestText(const State& state);
    // False when `text` is not a state file for `chip`: a part without
    // protection cannot have it on.
    static bool TakeRestText(const std::string& text, const Chip& chip, State& state);
};

}  // namespace programs
