// SPDX-License-Identifier: GPL-3.0-or-later
// A flash chip locked against reading (Lock Bit-2) gives one fixed value at
// every address. Read, Verify and Blank Check say that the chip is most
// likely locked where the whole chip reads one value, and only there; the
// window's Read shows what it read and names the lock instead of success.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FakeMainView.h"
#include "FlashChipBench.h"
#include "TempFolder.h"
#include "device/HexText.h"
#include "flash/FlashEntries.h"
#include "shell/CorvinaDevice.h"
#include "shell/CorvinaMain.h"

namespace test {
namespace {

enum Type : uint16_t { AT89C52 = 1, AT89C2051 = 5, AT89S53 = 7, AT89C55WD = 9 };

constexpr uint8_t kLockBits12 = 0x03;  // Lock Bit-1 and Lock Bit-2 programmed

// The chip's memory, unlike its neighbours and never 00 or FF.
void Program(sim::FlashChip& chip) {
    for (size_t a = 0; a < chip.State().memory.size(); ++a) chip.State().memory[a] = static_cast<uint8_t>(a % 0xFD + 1);
}

std::string Locked(const std::string& chip, const char* bits) {
    return "Every byte of the " + chip + " reads 00: the chip is most likely locked (" + bits +
           "), and its contents cannot be read back. An erase clears the lock and the contents.";
}

struct LockedCase {
    uint16_t type;
    const char* bits;  // the lock bits the text names
};

void PrintTo(const LockedCase& k, std::ostream* out) { *out << flash::FindDevice(k.type)->chip; }

class LockedChip : public testing::TestWithParam<LockedCase> {};

// One chip of each family, locked: each command names the lock; the read
// keeps the zeros for the user to see; nothing on the chip changes.
TEST_P(LockedChip, ReadVerifyAndBlankCheckNameTheLock) {
    const LockedCase& k = GetParam();
    ChipBench c(k.type);
    Program(*c.chip);
    c.chip->State().lockBits = kLockBits12;
    const sim::FlashChipState before = c.chip->State();
    const std::string chip(c.device.chip), locked = Locked(chip, k.bits);

    const std::string read = flash::ReadDevice(c.socket, c.Request());
    EXPECT_EQ(read, locked);
    EXPECT_TRUE(flash::ReadInDoubt(read));
    EXPECT_TRUE(std::all_of(c.image.begin(), c.image.begin() + c.device.size, [](uint16_t b) { return b == 0; }))
        << "the buffer holds what was read";

    std::copy(before.memory.begin(), before.memory.end(), c.image.begin());
    EXPECT_EQ(c.Verify(), "Buffer Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  01\n" + locked);
    EXPECT_EQ(c.BlankCheck(), "Blank Check Error @ Address  0000\nData Read  =  00\n" + locked);
    EXPECT_EQ(c.chip->State(), before);
    EXPECT_EQ(c.chip->Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachFamily, LockedChip,
                         testing::Values(LockedCase{AT89C52, "Lock Bit-2 or Lock Bit-3"},
                                         LockedCase{AT89C2051, "Lock Bit-2"},  // the 20-pin chips have no Lock Bit-3
                                         LockedCase{AT89S53, "Lock Bit-2 or Lock Bit-3"},
                                         LockedCase{AT89C55WD, "Lock Bit-2 or Lock Bit-3"}),
                         [](const auto& p) { return std::string(flash::FindDevice(p.param.type)->chip); });

// The highest address a pass showed: how far it read.
class ShownProgress : public device::ProgressSink {
public:
    void ShowProgress(uint16_t address) override { last = std::max(last, address); }
    void ShowActivity(std::string_view) override {}
    uint16_t last = 0;
};

enum class Entry { Read, Verify, BlankCheck };

struct OneValueCase {
    const char* what;
    Entry entry;
    uint8_t lockBits;
    uint8_t fill;                                     // the memory: this value throughout
    std::vector<std::pair<uint32_t, uint8_t>> chip;   // but these bytes
    std::vector<std::pair<uint32_t, uint8_t>> image;  // the buffer: 01 throughout but these bytes
    const char* text;
    bool named;       // the lock named after the text
    uint16_t readTo;  // the last progress the pass showed
};

// The 89C52: 8 KB, progress every 256 bytes up to 1FFF.
const OneValueCase kOneValue[] = {
    // A chip really programmed with 00 reads like a locked one: named, as most likely.
    {"a read of a chip of 00", Entry::Read, 0, 0x00, {}, {}, "", true, 0x1FFF},
    {"a read of a chip of 00 but its last byte", Entry::Read, 0, 0x00, {{0x1FFF, 0x5A}}, {}, "OK", false, 0x1FFF},
    {"a read of a blank chip", Entry::Read, 0, 0xFF, {}, {}, "OK", false, 0x1FFF},
    {"a verify of a blank chip", Entry::Verify, 0, 0xFF, {}, {},
     "Buffer Verify Error @ Address  0000\nData Read  =  FF\nProg Data   =  01", false, 0x00FF},
    {"a verify of a chip of 00 but its last byte", Entry::Verify, 0, 0x00, {{0x1FFF, 0x5A}}, {},
     "Buffer Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  01", false, 0x1FFF},
    {"a verify of a locked chip whose first bytes match the buffer", Entry::Verify, kLockBits12, 0x5A, {},
     {{0, 0x00}, {1, 0x00}, {2, 0x00}}, "Buffer Verify Error @ Address  0003\nData Read  =  00\nProg Data   =  01", true,
     0x1FFF},
    {"a verify whose wrong byte the bytes before it do not read", Entry::Verify, 0, 0x07, {{0, 0x00}}, {{0, 0x00}},
     "Buffer Verify Error @ Address  0001\nData Read  =  07\nProg Data   =  01", false, 0x00FF},
    {"a verify that stops reading on at the first byte unlike the wrong one", Entry::Verify, 0, 0x00, {{1, 0x07}}, {},
     "Buffer Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  01", false, 0x00FF},
    {"a blank check of a chip of 00 but its last byte", Entry::BlankCheck, 0, 0x00, {{0x1FFF, 0x5A}}, {},
     "Blank Check Error @ Address  0000\nData Read  =  00", false, 0x1FFF},
    {"a blank check whose first byte is blank", Entry::BlankCheck, 0, 0x00, {{0, 0xFF}}, {},
     "Blank Check Error @ Address  0001\nData Read  =  00", false, 0x00FF},
};

void PrintTo(const OneValueCase& k, std::ostream* out) { *out << k.what; }

class OneValue : public testing::TestWithParam<OneValueCase> {};

// The lock is named only where every byte of the chip reads the one value,
// and the pass reads on from a wrong byte only while the bytes read alike.
TEST_P(OneValue, IsNamedOnlyWhereTheWholeChipReadsIt) {
    const OneValueCase& k = GetParam();
    ChipBench c(AT89C52);
    c.chip->State().memory.assign(0x2000, k.fill);
    for (const auto& [address, value] : k.chip) c.chip->State().memory[address] = value;
    c.chip->State().lockBits = k.lockBits;
    std::fill(c.image.begin(), c.image.begin() + 0x2000, 0x01);
    for (const auto& [address, value] : k.image) c.image[address] = value;
    ShownProgress progress;
    const flash::Request request{AT89C52, c.image, progress};
    const std::string text = k.entry == Entry::Read     ? flash::ReadDevice(c.socket, request)
                             : k.entry == Entry::Verify ? flash::VerifyDevice(c.socket, request)
                                                        : flash::BlankCheckDevice(c.socket, request);
    const std::string locked = Locked("89C52", "Lock Bit-2 or Lock Bit-3");
    const std::string expected = !k.named ? k.text : *k.text ? k.text + ("\n" + locked) : locked;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(flash::ReadInDoubt(text), k.entry == Entry::Read && text != "OK");
    EXPECT_EQ(progress.last, k.readTo) << "how far the pass read";
    EXPECT_EQ(c.chip->Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, OneValue, testing::ValuesIn(kOneValue), [](const auto& p) {
    std::string name;
    for (const char* at = p.param.what; *at; ++at)
        if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
    return name;
});

// The window with a locked 89C52 in the socket.
struct LockedInTheWindow {
    shell::CorvinaState state;
    FakeMainView view;
    TempFolder folder;
    sim::BenchBoard board;
    std::unique_ptr<sim::FlashChip> chip = sim::FlashChip::Make("89C52");
    shell::CorvinaDevice device{state, board.board};
    shell::CorvinaMain logic{state, view, {board.bench, board.timer, board.board, &device},
                             shell::SettingsLocation("C.set", {folder.path()})};

    LockedInTheWindow() {
        Program(*chip);
        chip->State().lockBits = kLockBits12;
        board.bench.Insert(chip.get());
        logic.FormCreate();
        view.items[Ctl::cboType] = AT89C52;
        logic.cboTypeChange();
    }
};

// Read fills the buffer with what it read, for the user to see, and names
// the lock where it would say "Data Reading Complete"; the buffer no longer
// stands for the file it was opened from.
TEST(LockedChipInTheWindow, ReadShowsTheZerosAndNamesTheLock) {
    LockedInTheWindow w;
    w.view.chosenFile = FIXTURES "/blink.ihx";
    w.logic.mnuFileOpenClick();
    ASSERT_EQ(w.view.panels[0], " Hex File :  BLINK.IHX");
    ASSERT_NE(w.view.Cell(1, 1), "00");

    w.logic.cmdReadClick();
    EXPECT_EQ(w.view.boxes.back(), (ShownBox{Locked("89C52", "Lock Bit-2 or Lock Bit-3"), "READ", Box::Warning}));
    EXPECT_TRUE(std::all_of(w.state.DataBuffer.begin(), w.state.DataBuffer.begin() + 0x2000,
                            [](uint16_t b) { return b == 0; }));
    EXPECT_EQ(w.view.Cell(1, 1), "00") << "the grid shows what was read";
    EXPECT_EQ(w.view.panels[0], " Hex File :  NONE");
    EXPECT_EQ(w.view.texts[Ctl::stxCkSum], "0000");
}

TEST(LockedChipInTheWindow, VerifyAndBlankCheckNameTheLockAfterTheirFailure) {
    LockedInTheWindow w;
    w.state.DataBuffer[0] = 0x02;
    w.logic.cmdVerifyClick();
    EXPECT_EQ(w.view.boxes.back(),
              (ShownBox{"Buffer Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  02\n" +
                            Locked("89C52", "Lock Bit-2 or Lock Bit-3"),
                        "VERIFY", Box::Warning}));
    w.logic.cmdBlankChkClick();
    EXPECT_EQ(w.view.boxes.back(),
              (ShownBox{"Blank Check Error @ Address  0000\nData Read  =  00\n" + Locked("89C52", "Lock Bit-2 or Lock Bit-3"),
                        "BLANK CHECK", Box::Warning}));
    EXPECT_EQ(w.chip->Violations(), std::vector<std::string>{});
}

}  // namespace
}  // namespace test
