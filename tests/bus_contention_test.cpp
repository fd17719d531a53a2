// SPDX-License-Identifier: GPL-3.0-or-later
// How often and how long the board and the chip drive the data lines at once
// in each routine, pinned as the routines are. Some of it is by design: an
// EEPROM or WD read sends each address through the bus register with the
// outputs enabled, the WD and 20-pin writes turn to their verify pass with the
// last byte still on the bus, the ISP family puts its lock byte out while the
// chip reads, and a 20-pin chip is still reading when the rest state begins. A
// change to a routine's handling of the bus shows here as a change of count or
// length.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "EepromPartBench.h"
#include "FlashChipBench.h"
#include "eeprom/EepromEntries.h"
#include "flash/FlashEntries.h"
#include "flash/Job.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace sim {
void PrintTo(const ContentionTally& t, std::ostream* out) { *out << t.count << " for " << t.nanoseconds << " ns"; }
}  // namespace sim

namespace test {
namespace {

enum class Routine { BlankCheck, Read, Verify, Write, Erase, Signature, LockBits };

std::string_view NameOf(Routine r) {
    switch (r) {
        case Routine::BlankCheck: return "BlankCheck";
        case Routine::Read: return "Read";
        case Routine::Verify: return "Verify";
        case Routine::Write: return "Write";
        case Routine::Erase: return "Erase";
        case Routine::Signature: return "Signature";
        case Routine::LockBits: return "LockBits";
    }
    return "";
}

struct Case {
    const char* chip;
    Routine routine;
    sim::ContentionTally model;  // as the chip model records it
    uint64_t bench;              // port accesses during which the bench saw both drive
};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.chip) + "_" + std::string(NameOf(info.param.routine));
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.chip << " " << NameOf(c.routine); }

// A byte for every address, none of them 0xFF.
uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>((a * 7 + 3) % 0xFF); }

template <class Entry>
uint16_t TypeOf(const char* chip, const Entry* (*find)(uint16_t)) {
    uint16_t type = 0;
    while (find(type)->chip != std::string_view(chip)) ++type;
    return type;
}

// ---- The flash chips: one of each family

const Case kFlashCases[] = {
    // Standard: each address goes out with the outputs disabled.
    {"89C52", Routine::BlankCheck, {0, 0}, 0},
    {"89C52", Routine::Read, {0, 0}, 0},
    {"89C52", Routine::Verify, {0, 0}, 0},
    {"89C52", Routine::Write, {0, 0}, 0},
    {"89C52", Routine::Signature, {0, 0}, 0},
    {"89C52", Routine::LockBits, {0, 0}, 0},
    // 20-pin: the rest state sends its low address while the chip still reads, and
    // the write's turn to its verify pass meets the last byte still on the bus.
    {"89C2051", Routine::BlankCheck, {1, 3000}, 4},
    {"89C2051", Routine::Read, {1, 3000}, 4},
    {"89C2051", Routine::Verify, {1, 3000}, 4},
    {"89C2051", Routine::Write, {2, 5000}, 6},
    {"89C2051", Routine::Signature, {1, 3000}, 4},
    {"89C2051", Routine::LockBits, {0, 0}, 0},
    // ISP: the lock byte goes onto the bus while the chip still reads its signature.
    {"89S53", Routine::BlankCheck, {0, 0}, 0},
    {"89S53", Routine::Read, {0, 0}, 0},
    {"89S53", Routine::Verify, {0, 0}, 0},
    {"89S53", Routine::Write, {0, 0}, 0},
    {"89S53", Routine::Signature, {0, 0}, 0},
    {"89S53", Routine::LockBits, {1, 26000}, 26},
    // WD: each address goes out with the outputs enabled, so does the rest state's, and
    // the turn to the verify pass meets the last byte still on the bus.
    {"89C55WD", Routine::BlankCheck, {20481, 61443000}, 81924},
    {"89C55WD", Routine::Read, {20481, 61443000}, 81924},
    {"89C55WD", Routine::Verify, {20481, 61443000}, 81924},
    {"89C55WD", Routine::Write, {20481, 61481734}, 81951},
    {"89C55WD", Routine::Signature, {4, 12000}, 16},
    {"89C55WD", Routine::LockBits, {0, 0}, 0},
};

class FlashContention : public testing::TestWithParam<Case> {};

TEST_P(FlashContention, AsTheRoutineHasIt) {
    const Case& c = GetParam();
    ChipBench k(TypeOf(c.chip, flash::FindDevice));
    flash::FlashSocket& socket = k.socket;
    sim::FlashChip* chip = k.chip.get();
    sim::BenchBoard& b = k.b;
    for (uint32_t a = 0; a < k.device.size; ++a) k.image[a] = Pattern(a);
    if (c.routine == Routine::Read || c.routine == Routine::Verify)
        for (uint32_t a = 0; a < k.device.size; ++a) chip->State().memory[a] = Pattern(a);
    const flash::Request request = k.Request();
    chip->ClearEvents();
    const uint64_t before = b.bench.Contentions();

    std::string text = "OK";
    switch (c.routine) {
        case Routine::BlankCheck: text = flash::BlankCheckDevice(socket, request); break;
        case Routine::Read: text = flash::ReadDevice(socket, request); break;
        case Routine::Verify: text = flash::VerifyDevice(socket, request); break;
        case Routine::Write: text = flash::WriteDevice(socket, request); break;
        case Routine::Signature: flash::ReadSignature(socket, request); break;
        case Routine::LockBits: {
            // The lock programming alone, as a good write ends.
            socket.DeviceType = k.type;
            flash::Job job = k.Job();
            flash::RoutinesOf(k.device.family)
                .programLockBits(job, flash::ProgramBitsFor(k.device, flash::kLockBit1 | flash::kLockBit2 | flash::kLockBit3));
            socket.BoardIdle();
            break;
        }
        case Routine::Erase: FAIL() << "Corvina has no Erase";
    }
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(chip->Contention(), c.model);
    EXPECT_EQ(b.bench.Contentions() - before, c.bench);
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(OneOfEachFamily, FlashContention, testing::ValuesIn(kFlashCases), CaseName);

// ---- The EEPROMs: one of each signal scheme

const Case kEepromCases[] = {
    // Each address goes out with the outputs enabled, so does the rest state's. Write and Erase
    // also read the bytes of their first write cycles before and after them (one with a
    // byte to change is enough on the 29C256 write), to see that the part takes them.
    {"28C16", Routine::BlankCheck, {2049, 6147000}, 8196},
    {"28C16", Routine::Read, {2049, 6147000}, 8196},
    {"28C16", Routine::Verify, {17, 51000}, 68},
    {"28C16", Routine::Write, {19, 57000}, 76},
    {"28C16", Routine::Erase, {2053, 6159000}, 8212},
    {"28C64", Routine::BlankCheck, {8193, 24579000}, 32772},
    {"28C64", Routine::Read, {8193, 24579000}, 32772},
    {"28C64", Routine::Verify, {17, 51000}, 68},
    {"28C64", Routine::Write, {19, 57000}, 76},
    {"28C64", Routine::Erase, {8197, 24591000}, 32788},
    {"29C256", Routine::BlankCheck, {32769, 98307000}, 131076},
    {"29C256", Routine::Read, {32769, 98307000}, 131076},
    {"29C256", Routine::Verify, {17, 51000}, 68},
    // The 29C256 also reads its sector before a partial load and after every cycle.
    {"29C256", Routine::Write, {209, 627000}, 836},
    {"29C256", Routine::Erase, {65793, 197379000}, 262148 + 1024},
};

class EepromContention : public testing::TestWithParam<Case> {};

TEST_P(EepromContention, AsTheRoutineHasIt) {
    const Case& c = GetParam();
    PartBench p(TypeOf(c.chip, eeprom::FindDevice));
    eeprom::EepromSocket& socket = p.socket;
    sim::EepromChip* chip = p.chip.get();
    sim::BenchBoard& b = p.b;
    shell::Buffer& image = p.image;

    // Write and verify take the buffer's first 16 bytes to 0x0100; the rest take the whole part.
    for (uint16_t i = 0; i < 16; ++i) image[i] = Pattern(i);
    if (c.routine == Routine::Read) std::copy_n(image.begin(), 16, chip->State().memory.begin());
    if (c.routine == Routine::Verify) std::copy_n(image.begin(), 16, chip->State().memory.begin() + 0x100);
    const bool windowed = c.routine == Routine::Write || c.routine == Routine::Verify;
    const eeprom::Request request = p.Request(windowed ? eeprom::Window{0, 15, 0x100} : p.Whole());
    chip->ClearEvents();
    const uint64_t before = b.bench.Contentions();

    std::string text = "OK";
    switch (c.routine) {
        case Routine::BlankCheck: text = eeprom::BlankCheckDevice(socket, request); break;
        case Routine::Read: eeprom::ReadDevice(socket, request); break;
        case Routine::Verify: text = eeprom::VerifyDevice(socket, request); break;
        case Routine::Write: text = eeprom::WriteDevice(socket, request); break;
        case Routine::Erase: text = eeprom::EraseDevice(socket, request); break;
        default: FAIL() << "Quillon has no such routine";
    }
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(chip->Contention(), c.model);
    EXPECT_EQ(b.bench.Contentions() - before, c.bench);
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(OneOfEachScheme, EepromContention, testing::ValuesIn(kEepromCases), CaseName);

}  // namespace
}  // namespace test
