// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the files of a virtual chip: the image and the state text of a
// flash chip, as a -sim program finds them in its folder. Loading must refuse
// with a message or take them; a state text it takes must come out of the
// chip the same and be taken again.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "programs/ChipFiles.h"
#include "programs/FlashChipKind.h"
#include "sim/FlashChip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the chip; the next two, where the image ends and the state text begins.
    if (size < 3) return 0;
    const char* const kChips[] = {"89C2051", "89C52", "89S53", "89C55WD"};
    const auto chip = sim::FlashChip::Make(kChips[data[0] & 3]);
    const size_t split = std::min<size_t>(size - 3, (static_cast<size_t>(data[1]) << 8 | data[2]) * 8);
    const std::string image(reinterpret_cast<const char*>(data + 3), split);
    const std::string state(reinterpret_cast<const char*>(data + 3 + split), size - 3 - split);
    const programs::ChipFiles files(FuzzFolder(), std::string(chip->Name()), chip->Size(),
                                    programs::FlashChipKind::kRest);
    std::ofstream(files.Image(), std::ios::binary | std::ios::trunc) << image;
    std::ofstream(files.Rest(), std::ios::binary | std::ios::trunc) << state;

    std::vector<uint8_t> memory(chip->Size(), 0xFF);
    std::optional<std::string> rest;
    if (!files.Load(memory, rest).empty()) return 0;
    if (memory.size() != chip->Size()) std::abort();
    sim::FlashChipState taken;
    if (!rest || !programs::FlashChipKind::TakeRestText(*rest, *chip, taken)) return 0;
    sim::FlashChipState again;
    if (!programs::FlashChipKind::TakeRestText(programs::FlashChipKind::RestText(taken), *chip, again)) std::abort();
    if (again.lockBits != taken.lockBits || again.serialFuseEnabled != taken.serialFuseEnabled) std::abort();
    return 0;
}
