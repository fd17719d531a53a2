// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/EepromChipFacts.h"

namespace sim {
namespace {

constexpr uint64_t kMs = 1'000'000;

using S = WriteStrobe;

constexpr EepromFacts kParts[] = {
    {"28C16", 0x0800, S::A11, 1 * kMs, 100, 1, false, false, false},
    {"28C17", 0x0800, S::Strobe, 1 * kMs, 100, 1, false, false, false},
    // The later "B" parts take up to 10 ms; the original's 1 ms is modelled,
    // with the B part's toggle bit and data protection.
    {"28C64", 0x2000, S::Strobe, 1 * kMs, 100, 1, false, true, true},
    {"28C256", 0x8000, S::Strobe, 10 * kMs, 100, 64, false, true, true},
    {"29C256", 0x8000, S::A14, 10 * kMs, 90, 64, true, true, true},
    {"2816", 0x0800, S::A11, 1 * kMs, 100, 1, false, false, false},
    {"2817", 0x0800, S::Strobe, 1 * kMs, 100, 1, false, false, false},
    {"2864", 0x2000, S::Strobe, 1 * kMs, 100, 1, false, false, false},
};

// Software data protection (AT28C64B and AT28C256 data sheets; Atmel's notes on
// parallel EEPROMs):
// - Enable: AA to 5555, 55 to 2AAA, A0 to 5555, then optionally the bytes of a
//   write; on at the end of that write cycle. Disable: AA to 5555, 55 to 2AAA, 80 to
//   5555, AA to 5555, 55 to 2AAA, 20 to 5555; off at the end of its cycle. Addresses
//   in A14-A0; an 8 KB part decodes A12-A0 (1555, 0AAA).
// - Each load follows the previous within the 150 µs byte-load window, as in a page
//   load; none of the sequence's bytes goes into the array.
// - While on, every write (byte or page) must open with the enable sequence in the
//   same load, and protection stays on; a write without it starts the write cycle and
//   stores nothing, reads during that cycle polling.
// - Power cycles do not change it; the AT28C64B ships with it off. The 29C256 takes
//   the same sequences within its sector loads. The 28C16, 28C17, 2816, 2817 and 2864
//   have none.
constexpr ProtectionStep kEnable[] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}};
constexpr ProtectionStep kDisable[] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                       {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}};

}  // namespace

std::span<const ProtectionStep> EnableSequence() { return kEnable; }
std::span<const ProtectionStep> DisableSequence() { return kDisable; }

std::span<const EepromFacts> AllEepromFacts() { return kParts; }

const EepromFacts* FindEepromFacts(std::string_view name) {
    for (const EepromFacts& part : kParts)
        if (part.name == name) return &part;
    return nullptr;
}

}  // namespace sim
