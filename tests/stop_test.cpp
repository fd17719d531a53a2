// A command stopped on request: the routine ends before its next byte, the
// board at rest, and says where it stopped and what the chip is left as. The
// chip models see nothing they would refuse, and the chip holds what a real
// one would: the bytes before the stop, and nothing after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eeprom/EepromEntries.h"
#include "flash/FlashCatalogue.h"
#include "flash/FlashEntries.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

enum class Run { Write, Verify, Read, BlankCheck };

// Answers "go on" for `bytes` bytes, then "stop".
class StopAfter : public device::NoProgress {
public:
    explicit StopAfter(uint32_t bytes) : left_(bytes) {}
    bool StopRequested() const override { return left_-- == 0; }

private:
    mutable uint32_t left_;
};

uint16_t Pattern(uint32_t a) { return static_cast<uint16_t>((a * 7 + 3) & 0xFF); }

// What the chip holds before the command: what a verify finds, an erased chip
// for a blank check, else something other than the buffer.
uint8_t ChipByte(Run run, uint32_t a) {
    if (run == Run::Verify) return static_cast<uint8_t>(Pattern(a));
    if (run == Run::BlankCheck) return 0xFF;
    return static_cast<uint8_t>(~Pattern(a));
}

// The socket at rest: supply off, programming voltage off (flash: control
// bit 1 high), the data lines released.
void ExpectAtRest(const sim::Bench& bench, bool flash, const std::string& what) {
    EXPECT_FALSE(bench.Lines().SupplyOn()) << what;
    if (flash) EXPECT_TRUE(bench.Lines().controlPort & 0x02) << what << ": programming voltage off";
    EXPECT_FALSE(bench.Lines().bus.has_value()) << what << ": bus released";
}

struct FlashCase {
    const char* chip;
    Run run;
    uint32_t stopAfter;  // bytes of the whole command before the stop (a write: program pass, then verify)
    const char* text;
};

// One chip of each family; a write stopped while programming and while verifying.
const FlashCase kFlashCases[] = {
    {"89C52", Run::Write, 0x1A3F, "Stopped at 1A3F: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89C2051", Run::Write, 0x123, "Stopped at 0123: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89S53", Run::Write, 0x2FFF, "Stopped at 2FFF: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89C55WD", Run::Write, 0x4000, "Stopped at 4000: the chip is partly written.\nThe program bits chosen were not programmed."},
    {"89C52", Run::Write, 0x2000 + 0x10, "Stopped at 0010: the chip is written, but not verified.\nThe program bits chosen were not programmed."},
    {"89C2051", Run::Write, 0x800 + 0x7FF, "Stopped at 07FF: the chip is written, but not verified.\nThe program bits chosen were not programmed."},
    {"89S53", Run::Verify, 0x200, "Stopped at 0200: the verify did not finish; the chip is as it was."},
    {"89C55WD", Run::BlankCheck, 0, "Stopped at 0000: the blank check did not finish; the chip is as it was."},
    {"89C52", Run::Read, 0x100, "Stopped at 0100: the read did not finish; the buffer is as it was."},
    {"89C2051", Run::Read, 0x7FF, "Stopped at 07FF: the read did not finish; the buffer is as it was."},
};

class FlashStop : public testing::TestWithParam<FlashCase> {};

TEST_P(FlashStop, EndsBeforeTheNextByteWithTheBoardAtRest) {
    const FlashCase& c = GetParam();
    uint16_t type = 0;
    while (flash::FindDevice(type)->chip != std::string_view(c.chip)) ++type;
    const flash::DeviceEntry& device = *flash::FindDevice(type);
    const auto chip = sim::FlashChip::Make(c.chip);
    sim::BenchBoard b;
    flash::FlashSocket socket(b.board);
    b.bench.Insert(chip.get());
    b.bench.Claim(0x378);
    flash::StartUpBoard(b.board);
    b.timer.TimerInit();
    flash::BoardIdle(socket, type);

    // The chip holds one pattern, the buffer another.
    shell::Buffer image;
    image.fill(shell::kErasedEntry);
    for (uint32_t a = 0; a < device.size; ++a) {
        chip->State().memory[a] = ChipByte(c.run, a);
        image[a] = Pattern(a);
    }
    const shell::Buffer before = image;
    const std::vector<uint8_t> chipBefore = chip->State().memory;
    StopAfter stop(c.stopAfter);
    const flash::Request request{type, image, stop, flash::kLockBit1};
    std::string text;
    switch (c.run) {
        case Run::Write: text = flash::WriteDevice(socket, request); break;
        case Run::Verify: text = flash::VerifyDevice(socket, request); break;
        case Run::Read: text = flash::ReadDevice(socket, request); break;
        case Run::BlankCheck: text = flash::BlankCheckDevice(socket, request); break;
    }
    EXPECT_EQ(text, c.text);
    ExpectAtRest(b.bench, true, c.chip);
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{}) << c.chip;
    EXPECT_EQ(image, before) << "the buffer is as it was";
    EXPECT_EQ(chip->State().lockBits, 0) << "no lock bit on a chip that was stopped";
    if (c.run != Run::Write) {
        EXPECT_EQ(chip->State().memory, chipBefore);
        return;
    }
    // Erased, then programmed up to the stop.
    const uint32_t stoppedAt = std::min<uint32_t>(c.stopAfter, device.size);
    for (uint32_t a = 0; a < device.size; ++a) {
        const uint8_t expected = a < stoppedAt ? static_cast<uint8_t>(Pattern(a)) : 0xFF;
        ASSERT_EQ(chip->State().memory[a], expected) << c.chip << " at " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FlashStop, testing::ValuesIn(kFlashCases));

struct EepromCase {
    const char* chip;
    Run run;
    bool erase;  // the Erase command instead of `run`
    uint32_t stopAfter;
    const char* text;
};

const EepromCase kEepromCases[] = {
    {"28C64", Run::Write, false, 0x40, "Stopped at 0040: the chip is partly written."},
    {"28C16", Run::Write, false, 0x800 + 0x7FF, "Stopped at 07FF: the chip is written, but not verified."},
    {"28C256", Run::Write, true, 0x3, "Stopped at 0003: the chip is partly erased."},
    {"28C16", Run::Write, true, 0x800 + 1, "Stopped at 0001: the chip is erased, but not verified."},
    {"2864", Run::Read, false, 0x1FFF, "Stopped at 1FFF: the read did not finish; the buffer is as it was."},
    {"28C17", Run::Verify, false, 0x10, "Stopped at 0010: the verify did not finish; the chip is as it was."},
    {"29C256", Run::BlankCheck, false, 0x7FFF, "Stopped at 7FFF: the blank check did not finish; the chip is as it was."},
};

class EepromStop : public testing::TestWithParam<EepromCase> {};

TEST_P(EepromStop, EndsBeforeTheNextByteWithTheBoardAtRest) {
    const EepromCase& c = GetParam();
    uint16_t type = 0;
    while (eeprom::FindDevice(type)->chip != std::string_view(c.chip)) ++type;
    const eeprom::DeviceEntry& device = *eeprom::FindDevice(type);
    const auto chip = sim::EepromChip::Make(c.chip);
    sim::BenchBoard b;
    eeprom::EepromSocket socket(b.board);
    b.bench.Insert(chip.get());
    b.bench.Claim(0x378);
    eeprom::StartUpBoard(b.board);
    b.timer.TimerInit();
    eeprom::RestAtStart(socket);

    shell::Buffer image;
    image.fill(shell::kErasedEntry);
    chip->State().memory.assign(device.size, 0);
    for (uint32_t a = 0; a < device.size; ++a) {
        chip->State().memory[a] = ChipByte(c.run, a);
        image[a] = Pattern(a);
    }
    const shell::Buffer before = image;
    const std::vector<uint8_t> chipBefore = chip->State().memory;
    StopAfter stop(c.stopAfter);
    const eeprom::Request request{type, image, stop, {0, static_cast<uint16_t>(device.size - 1), 0}, 11932};
    std::string text;
    if (c.erase) {
        text = eeprom::EraseDevice(socket, request);
    } else {
        switch (c.run) {
            case Run::Write: text = eeprom::WriteDevice(socket, request); break;
            case Run::Verify: text = eeprom::VerifyDevice(socket, request); break;
            case Run::Read: text = eeprom::ReadDevice(socket, request); break;
            case Run::BlankCheck: text = eeprom::BlankCheckDevice(socket, request); break;
        }
    }
    EXPECT_EQ(text, c.text);
    ExpectAtRest(b.bench, false, c.chip);
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{}) << c.chip;
    EXPECT_EQ(image, before) << "the buffer is as it was";
    if (c.run != Run::Write) {
        EXPECT_EQ(chip->State().memory, chipBefore);
        return;
    }
    // Written (or erased) up to the stop, as it was from there on.
    const uint32_t stoppedAt = std::min<uint32_t>(c.stopAfter, device.size);
    for (uint32_t a = 0; a < device.size; ++a) {
        const uint8_t written = c.erase ? 0xFF : static_cast<uint8_t>(Pattern(a));
        ASSERT_EQ(chip->State().memory[a], a < stoppedAt ? written : chipBefore[a]) << c.chip << " at " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, EepromStop, testing::ValuesIn(kEepromCases));

}  // namespace
}  // namespace test
