// SPDX-License-Identifier: GPL-3.0-or-later
// A command stopped on request: the routine ends before its next byte, the
// board at rest, and says where it stopped and what the chip is left as. The
// chip models see nothing they would refuse, and the chip holds what a real
// one would: the bytes before the stop, and nothing after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EepromPartBench.h"
#include "FlashChipBench.h"
#include "eeprom/EepromEntries.h"
#include "eeprom/EepromCatalogue.h"
#include "flash/FlashCatalogue.h"
#include "flash/FlashEntries.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

enum class Run { Write, Erase, Verify, Read, BlankCheck };

// Answers "go on" for `bytes` bytes, then "stop".
class StopAfter : public device::NoProgress {
public:
    explicit StopAfter(uint32_t bytes) : left_(bytes) {}
    bool StopRequested() const override { return left_-- == 0; }

private:
    mutable uint32_t left_;
};

uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>((a * 7 + 3) & 0xFF); }

struct Case {
    const char* chip;
    Run run;
    uint32_t stopAfter;  // bytes of the whole command before the stop (a write: program pass, then verify)
    const char* text;
};

// The chip holds what a verify finds, an erased chip for a blank check, else
// something other than the buffer; the buffer holds the pattern.
struct Contents {
    shell::Buffer image;
    shell::Buffer imageBefore;
    std::vector<uint8_t> chipBefore;
    Contents(std::vector<uint8_t>& memory, Run run, uint32_t size) {
        image.fill(shell::kErasedEntry);
        memory.assign(size, 0);
        for (uint32_t a = 0; a < size; ++a) {
            memory[a] = run == Run::Verify       ? Pattern(a)
                        : run == Run::BlankCheck ? 0xFF
                                                 : static_cast<uint8_t>(~Pattern(a));
            image[a] = Pattern(a);
        }
        imageBefore = image;
        chipBefore = memory;
    }
};

// What a stopped command leaves: the socket at rest (supply off, the data
// lines released, a flash chip's programming voltage off), nothing the chip
// refused, the buffer as it was; a chip that was only read as it was, one
// that was written or erased changed up to the stop and `after` from there on.
template <class Chip>
void ExpectLeft(const Case& c, const sim::Bench& bench, bool flash, const Chip& chip, const Contents& contents,
                uint8_t (*after)(const Contents&, uint32_t)) {
    EXPECT_FALSE(bench.Lines().SupplyOn()) << c.chip;
    if (flash) {
        EXPECT_TRUE(bench.Lines().controlPort & 0x02) << c.chip << ": programming voltage off";
    }
    EXPECT_FALSE(bench.Lines().bus.has_value()) << c.chip << ": bus released";
    EXPECT_EQ(chip.Violations(), std::vector<std::string>{}) << c.chip;
    EXPECT_EQ(contents.image, contents.imageBefore) << "the buffer is as it was";
    const std::vector<uint8_t>& memory = chip.State().memory;
    if (c.run != Run::Write && c.run != Run::Erase) {
        EXPECT_EQ(memory, contents.chipBefore);
        return;
    }
    const uint32_t stoppedAt = std::min<uint32_t>(c.stopAfter, static_cast<uint32_t>(memory.size()));
    for (uint32_t a = 0; a < memory.size(); ++a) {
        const uint8_t written = c.run == Run::Erase ? 0xFF : Pattern(a);
        ASSERT_EQ(memory[a], a < stoppedAt ? written : after(contents, a)) << c.chip << " at " << a;
    }
}

// One chip of each family; a write stopped while programming and while verifying.
const Case kFlashCases[] = {
    {"89C52", Run::Write, 0x1A3F,
     "Stopped at 1A3F: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89C2051", Run::Write, 0x123,
     "Stopped at 0123: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89S53", Run::Write, 0x2FFF,
     "Stopped at 2FFF: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89C55WD", Run::Write, 0x4000,
     "Stopped at 4000: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89C52", Run::Write, 0x2000 + 0x10,
     "Stopped at 0010: the chip is written, but not verified.\nThe program bits chosen were not programmed."},
    {"89C2051", Run::Write, 0x800 + 0x7FF,
     "Stopped at 07FF: the chip is written, but not verified.\nThe program bits chosen were not programmed."},
    {"89S53", Run::Verify, 0x200, "Stopped at 0200: the verify did not finish; the chip is as it was."},
    {"89C55WD", Run::BlankCheck, 0, "Stopped at 0000: the blank check did not finish; the chip is as it was."},
    {"89C52", Run::Read, 0x100, "Stopped at 0100: the read did not finish; the buffer is as it was."},
    {"89C2051", Run::Read, 0x7FF, "Stopped at 07FF: the read did not finish; the buffer is as it was."},
};

class FlashStop : public testing::TestWithParam<Case> {};

TEST_P(FlashStop, EndsBeforeTheNextByteWithTheBoardAtRest) {
    const Case& c = GetParam();
    uint16_t type = 0;
    while (flash::FindDevice(type)->chip != std::string_view(c.chip)) ++type;
    ChipBench k(type);
    flash::FlashSocket& socket = k.socket;
    sim::FlashChip* chip = k.chip.get();
    sim::BenchBoard& b = k.b;

    Contents contents(chip->State().memory, c.run, chip->Size());
    StopAfter stop(c.stopAfter);
    const flash::Request request{type, contents.image, stop, flash::kLockBit1};
    std::string text;
    switch (c.run) {
        case Run::Write: text = flash::WriteDevice(socket, request); break;
        case Run::Verify: text = flash::VerifyDevice(socket, request); break;
        case Run::Read: text = flash::ReadDevice(socket, request); break;
        case Run::BlankCheck: text = flash::BlankCheckDevice(socket, request); break;
        case Run::Erase: FAIL() << "Corvina has no Erase";
    }
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(chip->State().lockBits, 0) << "no lock bit on a chip that was stopped";
    // A write erases the chip first: nothing is left after the stop.
    ExpectLeft(c, b.bench, true, *chip, contents, [](const Contents&, uint32_t) -> uint8_t { return 0xFF; });
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FlashStop, testing::ValuesIn(kFlashCases));

const Case kEepromCases[] = {
    {"28C64", Run::Write, 0x40, "Stopped at 0040: the chip is partly written."},
    {"28C16", Run::Write, 0x800 + 0x7FF, "Stopped at 07FF: the chip is written, but not verified."},
    {"28C256", Run::Erase, 0x3, "Stopped at 0003: the chip is partly erased."},
    {"28C16", Run::Erase, 0x800 + 1, "Stopped at 0001: the chip is erased, but not verified."},
    {"2864", Run::Read, 0x1FFF, "Stopped at 1FFF: the read did not finish; the buffer is as it was."},
    {"28C17", Run::Verify, 0x10, "Stopped at 0010: the verify did not finish; the chip is as it was."},
    {"29C256", Run::BlankCheck, 0x7FFF, "Stopped at 7FFF: the blank check did not finish; the chip is as it was."},
};

class EepromStop : public testing::TestWithParam<Case> {};

TEST_P(EepromStop, EndsBeforeTheNextByteWithTheBoardAtRest) {
    const Case& c = GetParam();
    uint16_t type = 0;
    while (eeprom::FindDevice(type)->chip != std::string_view(c.chip)) ++type;
    PartBench p(type);
    eeprom::EepromSocket& socket = p.socket;
    sim::EepromChip* chip = p.chip.get();
    sim::BenchBoard& b = p.b;

    Contents contents(chip->State().memory, c.run, chip->Size());
    StopAfter stop(c.stopAfter);
    const eeprom::Request request{type, contents.image, stop, {0, static_cast<uint16_t>(chip->Size() - 1), 0}, 11932};
    std::string text;
    switch (c.run) {
        case Run::Write: text = eeprom::WriteDevice(socket, request); break;
        case Run::Erase: text = eeprom::EraseDevice(socket, request); break;
        case Run::Verify: text = eeprom::VerifyDevice(socket, request); break;
        case Run::Read: text = eeprom::ReadDevice(socket, request); break;
        case Run::BlankCheck: text = eeprom::BlankCheckDevice(socket, request); break;
    }
    EXPECT_EQ(text, c.text);
    // Byte by byte: what the stop left undone is as it was.
    ExpectLeft(c, b.bench, false, *chip, contents, [](const Contents& was, uint32_t a) { return was.chipBefore[a]; });
}

INSTANTIATE_TEST_SUITE_P(Schemes, EepromStop, testing::ValuesIn(kEepromCases));

}  // namespace
}  // namespace test
