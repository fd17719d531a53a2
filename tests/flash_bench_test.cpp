// SPDX-License-Identifier: GPL-3.0-or-later
// Every chip on the bench with its datasheet model in the socket: what a user
// does with it, and what the model refuses when a routine gets it wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/PortSession.h"
#include "flash/FlashEntries.h"
#include "flash/Passes.h"
#include "flash/SignatureBytes.h"
#include "flash/StandardFamily.h"
#include "ContentionAside.h"
#include "FakeMainView.h"
#include "FlashChipBench.h"
#include "programs/corvina-cli/CorvinaCli.h"
#include "TempFolder.h"
#include "shell/AppState.h"
#include "shell/CorvinaDevice.h"
#include "shell/CorvinaMain.h"
#include "shell/HexFile.h"
#include "sim/BenchBoard.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

enum Type : uint16_t {
    AT89C51, AT89C52, AT89C55, AT89C1051, AT89C1051U, AT89C2051, AT89C4051, AT89S53, AT89S8252, AT89C55WD, AT89C51RC
};

// What the model may warn of when the routines run as designed: the board's
// shortest pulse is longer than the WD erase wants, the 20-pin lock pulse
// is a tick over its 110 us, and the contention pinned in bus_contention_test.cpp.
bool ExpectedWarning(const std::string& text) {
    return text.starts_with("erase pulse longer") || text.starts_with("Lock Bit-1 pulse longer") ||
           text.starts_with("Lock Bit-2 pulse longer") || IsContention(text);
}

void ExpectNoFault(const ChipBench& c, const std::string& what) {
    EXPECT_EQ(c.chip->Violations(), std::vector<std::string>{}) << what;
    for (const std::string& w : c.chip->Warnings()) EXPECT_TRUE(ExpectedWarning(w)) << what << ": " << w;
    EXPECT_EQ(c.b.bench.UnclaimedAccesses(), 0u) << what;
}

// Images: a program from a real compiler, one that fills the whole chip, one with gaps.
enum class Image { Sdcc, Full, Gaps };

void Fill(shell::Buffer& image, Image kind, uint32_t size) {
    image.fill(shell::kErasedEntry);
    if (kind == Image::Sdcc) {
        std::ifstream in(FIXTURES "/blink.ihx");
        ASSERT_EQ(shell::ReadHexStream(in, image), "OK");
        return;
    }
    uint32_t x = 0x12345678;
    for (uint32_t a = 0; a < size; ++a) {
        x = x * 1103515245u + 12345u;
        const bool gap = kind == Image::Gaps && (a / 300) % 2 == 1;
        image[a] = gap ? 0xFF : static_cast<uint16_t>((x >> 16) & 0xFF);
    }
}

std::string Hex(uint32_t value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

struct SignatureCase {
    uint16_t type;
    const char* report;
};

const SignatureCase kSignatures[] = {
    {AT89C51, "Signature Bytes Info For 89C51\nByte-1  = 1E\nByte-2  = 51\nByte-3  = FF"},
    {AT89C52, "Signature Bytes Info For 89C52\nByte-1  = 1E\nByte-2  = 52\nByte-3  = FF"},
    {AT89C55, "Signature Bytes Info For 89C55\nByte-1  = 1E\nByte-2  = 55\nByte-3  = FF"},
    {AT89C1051, "Signature Bytes Info For 89C1051\nByte-1  = 1E\nByte-2  = 11"},
    {AT89C1051U, "Signature Bytes Info For 89C1051\nByte-1  = 1E\nByte-2  = 12"},
    {AT89C2051, "Signature Bytes Info For 89C2051\nByte-1  = 1E\nByte-2  = 21"},
    {AT89C4051, "Signature Bytes Info For 89C4051\nByte-1  = 1E\nByte-2  = 41"},
    {AT89S53, "Signature & Program Bits Info For 89S53\nByte-1          1E\nByte-2          53\nLock Bit-1    OFF"
              "\nLock Bit-2    OFF\nLock Bit-3    OFF\nISP Bit         ON"},
    {AT89S8252, "Signature & Program Bits Info For 89S8252\nByte-1          1E\nByte-2          72\nLock Bit-1    OFF"
                "\nLock Bit-2    OFF\nLock Bit-3    OFF\nISP Bit         ON"},
    {AT89C55WD, "Signature & Program Bits Info For 89C55WD\nByte-1         1E\nByte-2         55\nByte-3         FF"
                "\nLock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    OFF"},
    {AT89C51RC, "Signature & Program Bits Info For 89C51RC\nByte-1         1E\nByte-2         51\nByte-3         07"
                "\nLock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    OFF"},
};

// One chip a case, so that the chips run side by side.
class EveryChip : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(EveryChip, TakesItsImageGivesItBackAndNamesItself) {
    const SignatureCase& s = GetParam();
    {
        for (Image kind : {Image::Sdcc, Image::Full, Image::Gaps}) {
            ChipBench c(s.type);
            const std::string what = std::string(c.device.chip) + " image " + std::to_string(int(kind));
            Fill(c.image, kind, c.device.size);
            const shell::Buffer written = c.image;
            ASSERT_EQ(c.Write(), "OK") << what;
            for (uint32_t a = 0; a < c.device.size; ++a)
                ASSERT_EQ(c.chip->State().memory[a], written[a]) << what << " at " << a;
            c.image.fill(0);
            flash::ReadDevice(c.socket, c.Request());
            EXPECT_TRUE(std::equal(written.begin(), written.begin() + c.device.size, c.image.begin())) << what;
            EXPECT_EQ(c.Verify(), "OK") << what;
            uint32_t first = 0;
            while (written[first] == 0xFF) ++first;
            EXPECT_EQ(c.BlankCheck(), "Blank Check Error @ Address  " + Hex(first, 4) + "\nData Read  =  " +
                                          Hex(written[first], 2))
                << what;
            EXPECT_EQ(c.Signature(), s.report) << what;
            ExpectNoFault(c, what);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FlashBench, EveryChip, ::testing::ValuesIn(kSignatures),
                         [](const ::testing::TestParamInfo<SignatureCase>& testInfo) {
                             return std::string(flash::FindDevice(testInfo.param.type)->chip);
                         });

// A wrong byte at the first, a middle and the last address: every pass that
// checks the chip reads it to its end.
struct WrongByte {
    uint16_t type;
    uint32_t address;
};

const WrongByte kWrongBytes[] = {
    {AT89C52, 0x0000},   {AT89C52, 0x0E5B},   {AT89C52, 0x1FFF},
    {AT89C2051, 0x0000}, {AT89C2051, 0x03A6}, {AT89C2051, 0x07FF},
    {AT89S53, 0x0000},   {AT89S53, 0x1777},   {AT89S53, 0x2FFF},
    {AT89C55WD, 0x0000}, {AT89C55WD, 0x2A5C}, {AT89C55WD, 0x4FFF},  // A14 on its own line
};

class WrongChipByte : public ::testing::TestWithParam<WrongByte> {};

TEST_P(WrongChipByte, EveryCheckFindsIt) {
    const WrongByte& w = GetParam();
    const std::string at = Hex(w.address, 4);
    ChipBench held(w.type);  // the chip holds it
    held.chip->State().memory[w.address] = 0x5A;
    EXPECT_EQ(held.BlankCheck(), "Blank Check Error @ Address  " + at + "\nData Read  =  5A");
    EXPECT_EQ(held.Verify(), "Buffer Verify Error @ Address  " + at + "\nData Read  =  5A\nProg Data   =  FF");
    ExpectNoFault(held, "blank check and verify at " + at);

    ChipBench written(w.type);  // the chip cannot take it
    written.chip->WillNotProgram(w.address);
    written.image[w.address] = 0x5A;
    EXPECT_EQ(written.Write(), "Program Verify Error @ Address  " + at + "\nData Read  =  FF\nProg Data   =  5A");
    ExpectNoFault(written, "write at " + at);
}

INSTANTIATE_TEST_SUITE_P(FlashBench, WrongChipByte, ::testing::ValuesIn(kWrongBytes),
                         [](const ::testing::TestParamInfo<WrongByte>& testInfo) {
                             return std::string(flash::FindDevice(testInfo.param.type)->chip) + "_" +
                                    Hex(testInfo.param.address, 4);
                         });

// The SRecord file's 3000 bytes at 0x2345, with the chip empty below them.
TEST(FlashBench, AnImageAboveAGapFromAnotherToolOnTheLargeChips) {
    for (uint16_t type : {AT89C55, AT89S53, AT89C55WD, AT89C51RC}) {
        ChipBench c(type);
        std::ifstream in(FIXTURES "/srec_cat-offset-2345.hex");
        ASSERT_EQ(shell::ReadHexStream(in, c.image), "OK");
        EXPECT_EQ(c.Write(), "OK") << c.device.chip;
        EXPECT_EQ(c.BlankCheck(), "Blank Check Error @ Address  2345\nData Read  =  " + Hex(c.image[0x2345], 2));
        ExpectNoFault(c, std::string(c.device.chip));
    }
}

// A write that leaves out the erase: cells only go from 1 to 0, and the verify
// pass finds the first byte that needed a 0 turned back into a 1.
device::Outcome WriteWithoutErase(ChipBench& c) {
    flash::Job job = c.Job();
    flash::FlashSocket& s = c.socket;
    s.SetPowerFlagBit0();
    s.PowerOn();
    s.ClearControlBit1();
    s.ControlByte = flash::standard::kWriteCode;
    s.SendControlByte();
    flash::ProgramPass(job, flash::standard::ProgramByte);
    s.SetControlBit1();
    s.Delay500ms();
    s.ControlByte = flash::standard::kReadCode;
    s.DisableDeviceOutput();
    const device::Outcome outcome = flash::ReadPass(job, flash::PassCheck::Compare, flash::standard::ReadStep);
    s.BoardIdle();
    return outcome;
}

TEST(FlashBench, WithoutAnEraseTheVerifyFails) {
    ChipBench c(AT89C52);
    c.image[0x10] = 0x0F;
    ASSERT_EQ(c.Write(), "OK");
    c.image[0x10] = 0xF0;  // needs bits 4-7 back at 1
    EXPECT_EQ(WriteWithoutErase(c), device::Outcome::FailedAt(0x10, 0x00, 0xF0));
    EXPECT_EQ(c.Write(), "OK") << "with its erase the write takes";
}

bool Recorded(const sim::FlashChip& chip, const std::string& start) {
    for (const std::string& v : chip.Violations())
        if (v.starts_with(start)) return true;
    return false;
}

bool Recorded(const ChipBench& c, const std::string& start) {
    for (const std::string& v : c.chip->Violations())
        if (v.starts_with(start)) return true;
    return false;
}

TEST(FlashBench, AnErasePulseShorterThan10msErasesNothing) {
    ChipBench c(AT89C52);
    c.image[0] = 0x00;
    ASSERT_EQ(c.Write(), "OK");
    flash::FlashSocket& s = c.socket;
    s.SetPowerFlagBit0();
    s.PowerOn();
    s.ControlByte = flash::standard::kChipErase;
    s.SendControlByte();
    s.ClearControlBit1();
    s.Delay12us();
    s.SetControlBit0();
    s.Delay100us();
    s.ClearControlBit0();
    s.BoardIdle();
    EXPECT_EQ(c.BlankCheck(), "Blank Check Error @ Address  0000\nData Read  =  00");
    EXPECT_TRUE(Recorded(c, "erase pulse too short")) << ::testing::PrintToString(c.chip->Violations());
}

TEST(FlashBench, WithoutProgrammingVoltageNothingIsProgrammed) {
    ChipBench c(AT89C52);
    c.image[0x40] = 0x12;
    flash::Job job = c.Job();
    flash::FlashSocket& s = c.socket;
    s.SetPowerFlagBit0();
    s.PowerOn();
    s.ControlByte = flash::standard::kWriteCode;  // no ClearControlBit1
    s.SendControlByte();
    flash::ProgramPass(job, flash::standard::ProgramByte);
    s.BoardIdle();
    EXPECT_EQ(c.Verify(), "Buffer Verify Error @ Address  0040\nData Read  =  FF\nProg Data   =  12");
    EXPECT_TRUE(Recorded(c, "write pulse without programming voltage at 0x0040"));
}

// What goes wrong outside the routine: each fault shows in the write's verify pass.
TEST(FlashBench, AFaultyChipOrBoardFailsTheWriteAtItsFirstBadByte) {
    struct Case {
        const char* name;
        uint16_t type;
        std::function<void(ChipBench&)> fault;
        const char* result;
        const char* violation;  // what the model recorded, if it is the chip's doing
    };
    const Case cases[] = {
        {"a part slower than the routine's 2 ms", AT89C52, [](ChipBench& c) { c.chip->SetWriteCycle(5'000'000); },
         "Program Verify Error @ Address  0001\nData Read  =  FF\nProg Data   =  11", "write pulse during write cycle"},
        {"a WD part slower than its 100 us", AT89C51RC, [](ChipBench& c) { c.chip->SetWriteCycle(2'000'000); },
         "Program Verify Error @ Address  0001\nData Read  =  FF\nProg Data   =  11", "write pulse during write cycle"},
        {"an empty socket", AT89C4051, [](ChipBench& c) { c.b.bench.Insert(nullptr); },
         "Program Verify Error @ Address  0000\nData Read  =  FF\nProg Data   =  10", nullptr},
        {"data line 4 stuck low", AT89S8252, [](ChipBench& c) { c.b.bench.StuckDataLine(4, false); },
         "Program Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  10", nullptr},
        {"a byte that will not program", AT89C1051, [](ChipBench& c) { c.chip->WillNotProgram(2); },
         "Program Verify Error @ Address  0002\nData Read  =  FF\nProg Data   =  12", nullptr},
    };
    for (const Case& k : cases) {
        ChipBench c(k.type);
        for (uint16_t a = 0; a < 4; ++a) c.image[a] = static_cast<uint16_t>(0x10 + a);
        k.fault(c);
        EXPECT_EQ(c.Write(), k.result) << k.name;
        if (k.violation) {
            EXPECT_TRUE(Recorded(c, k.violation)) << k.name;
        }
    }
}

TEST(FlashBench, LockBit1StopsProgrammingUntilTheNextErase) {
    ChipBench c(AT89C52);
    c.image[0] = 0x0F;
    ASSERT_EQ(c.Write(flash::kLockBit1), "OK");
    c.image[0] = 0x03;  // only 1s to 0s: programming alone would do
    EXPECT_EQ(WriteWithoutErase(c), device::Outcome::FailedAt(0, 0x0F, 0x03));
    EXPECT_TRUE(Recorded(c, "programming refused: Lock Bit-1"));
    EXPECT_EQ(c.Write(), "OK") << "the erase clears the lock bits";
}

// The erase alone: the chip blank and its lock bits clear, as each family's
// datasheet asks, and a byte that stays programmed found by the blank check.
TEST(FlashBench, EachFamilysEraseClearsTheChipAndItsLockBits) {
    for (uint16_t type : {AT89C52, AT89C2051, AT89S8252, AT89C55WD, AT89C51RC}) {
        ChipBench c(type);
        const std::string what(c.device.chip);
        Fill(c.image, Image::Full, c.device.size);
        ASSERT_EQ(c.Write(flash::kLockBit1 | flash::kLockBit2), "OK") << what;
        ASSERT_EQ(c.chip->State().lockBits, 0x03) << what;
        EXPECT_EQ(flash::EraseDevice(c.socket, c.Request()), "OK") << what;
        EXPECT_EQ(c.chip->State().lockBits, 0) << what;
        EXPECT_EQ(c.chip->State().memory, std::vector<uint8_t>(c.device.size, 0xFF)) << what;
        ExpectNoFault(c, what);
    }
    ChipBench c(AT89C52);
    c.image[0x123] = 0x5A;
    ASSERT_EQ(c.Write(), "OK");
    c.b.bench.StuckDataLine(0, false);
    EXPECT_EQ(flash::EraseDevice(c.socket, c.Request()), "Erasing Error @ Address  0000\nData Read  =  FE");
}

// Lock bits these chips cannot report: each pulse waits out the last one's
// write cycle, so the chip holds every bit chosen.
TEST(FlashBench, TheChipHoldsEveryLockBitChosen) {
    struct Case {
        uint16_t type, programBits;
        uint8_t held;  // the model's bit 0 LB1, bit 1 LB2, bit 2 LB3
    };
    const Case cases[] = {
        {AT89C52, flash::kLockBit1 | flash::kLockBit2, 0x03},
        {AT89C52, flash::kLockBit1 | flash::kLockBit2 | flash::kLockBit3, 0x07},
        {AT89C2051, flash::kLockBit1 | flash::kLockBit2, 0x03},
    };
    for (const Case& k : cases) {
        ChipBench c(k.type);
        const std::string what = std::string(c.device.chip) + " bits " + std::to_string(k.programBits);
        ASSERT_EQ(c.Write(k.programBits), "OK") << what;
        EXPECT_EQ(c.chip->State().lockBits, k.held) << what;
        ExpectNoFault(c, what);
    }
}

TEST(FlashBench, LockBit2StopsVerify) {
    struct Case {
        uint16_t type;
        const char* lockBits;  // as the lock is named
    };
    for (const Case& k : {Case{AT89C52, "Lock Bit-2 or Lock Bit-3"}, Case{AT89C2051, "Lock Bit-2"},
                          Case{AT89S53, "Lock Bit-2 or Lock Bit-3"}, Case{AT89C51RC, "Lock Bit-2 or Lock Bit-3"}}) {
        ChipBench c(k.type);
        c.image[0] = 0x5A;
        ASSERT_EQ(c.Write(flash::kLockBit2), "OK") << "the write verifies before it locks";
        c.b.timer.Delay10ms();  // the WD family's lock bits take effect after 10 ms
        const std::string chip(c.device.chip);
        EXPECT_EQ(c.Verify(), "Buffer Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  5A\nEvery byte of the " +
                                  chip + " reads 00: the chip is most likely locked (" + k.lockBits +
                                  "), and its contents cannot be read back. An erase clears the lock and the contents.");
        ExpectNoFault(c, chip);
    }
}

TEST(FlashBench, TheSignatureReportsTheProgramBitsWritten) {
    struct Case {
        uint16_t type, programBits;
        const char* tail;  // the report's lines after the signature bytes
    };
    // Each bit alone too, so that no line can pass by showing another line's bit.
    const Case cases[] = {
        {AT89S53, 0x0F, "\nLock Bit-1    ON\nLock Bit-2    ON\nLock Bit-3    ON\nISP Bit         ON"},
        {AT89S53, 0x01, "\nLock Bit-1    ON\nLock Bit-2    OFF\nLock Bit-3    OFF\nISP Bit         OFF"},
        {AT89S8252, 0x08, "\nLock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    OFF\nISP Bit         ON"},
        {AT89S53, 0x02, "\nLock Bit-1    OFF\nLock Bit-2    ON\nLock Bit-3    OFF\nISP Bit         OFF"},
        {AT89S8252, 0x04, "\nLock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    ON\nISP Bit         OFF"},
        {AT89C55WD, 0x05, "\nLock Bit-1    ON\nLock Bit-2    OFF\nLock Bit-3    ON"},
        {AT89C55WD, 0x02, "\nLock Bit-1    OFF\nLock Bit-2    ON\nLock Bit-3    OFF"},
        {AT89C55WD, 0x04, "\nLock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    ON"},
        {AT89C51RC, 0x07, "\nLock Bit-1    ON\nLock Bit-2    ON\nLock Bit-3    ON"},
    };
    for (const Case& k : cases) {
        ChipBench c(k.type);
        ASSERT_EQ(c.Write(k.programBits), "OK");
        c.b.timer.Delay10ms();
        const std::string report = c.Signature();
        EXPECT_TRUE(report.ends_with(k.tail)) << report;
        ExpectNoFault(c, report);
    }
}

// The command line's guard before every command: each chip's signature, read
// on the bench, is the one its own device expects, and its nearest sibling's
// device takes it for another chip.
TEST(FlashBench, EachChipsSignatureIsTheOneItsDeviceExpects) {
    struct Case {
        uint16_t type, sibling;
        const char* siblingFinds;
    };
    const Case cases[] = {
        {AT89C51, AT89C52, "The chip in the socket is an 89C51 or 89C51RC, not an 89C52."},
        {AT89C52, AT89C55, "The chip in the socket is an 89C52, not an 89C55."},
        {AT89C55, AT89C52, "The chip in the socket is an 89C55 or 89C55WD, not an 89C52."},
        {AT89C1051, AT89C1051U, "The chip in the socket is an 89C1051, not an 89C1051U."},
        {AT89C1051U, AT89C1051, "The chip in the socket is an 89C1051U, not an 89C1051."},
        {AT89C2051, AT89C4051, "The chip in the socket is an 89C2051, not an 89C4051."},
        {AT89C4051, AT89C2051, "The chip in the socket is an 89C4051, not an 89C2051."},
        {AT89S53, AT89S8252, "The chip in the socket is an 89S53, not an 89S8252."},
        {AT89S8252, AT89S53, "The chip in the socket is an 89S8252, not an 89S53."},
        // These two pairs answer the same bytes by their datasheets: each device takes the other.
        {AT89C55WD, AT89C55, "The chip in the socket is an 89C55, the device chosen."},
        {AT89C51RC, AT89C51, "The chip in the socket is an 89C51, the device chosen."},
    };
    for (const Case& k : cases) {
        ChipBench c(k.type);
        const std::string report = c.Signature();
        const cli::ChipFound own = programs::JudgeFlashChip(report, k.type);
        EXPECT_EQ(own.kind, cli::ChipFound::Chosen) << report;
        EXPECT_EQ(own.text, "The chip in the socket is an " + std::string(c.device.chip) + ", the device chosen.");
        const cli::ChipFound sibling = programs::JudgeFlashChip(report, k.sibling);
        const bool taken = std::string_view(k.siblingFinds).ends_with("the device chosen.");
        EXPECT_EQ(sibling.kind, taken ? cli::ChipFound::Chosen : cli::ChipFound::Other) << report;
        EXPECT_EQ(sibling.text, k.siblingFinds);
    }
}

// Whether the programming voltage reached the powered chip at any moment:
// without it, no pulse programs anything on these chips.
struct ProgrammingWatch : sim::SocketObserver {
    bool vpp = false;
    void LinesChanged(const sim::SocketLines& lines, uint64_t) override {
        vpp = vpp || (lines.SupplyOn() && !(lines.controlPort & 0x02));
    }
    void DataSampled(std::optional<uint8_t>, uint64_t) override {}
};

constexpr uint16_t kFortyPin[] = {AT89C51, AT89C52, AT89C55, AT89S53, AT89S8252, AT89C55WD, AT89C51RC};

// The reads the command line tries on a chip that did not answer its
// device's are safe on every chip of the socket: no programming voltage,
// nothing changed on the chip. The only complaint is the ISP
// chips' own: a read without the programming voltage finds their pins floating.
TEST(FlashBench, TheSignatureReadsTriedOnAnyChipApplyNoProgrammingVoltage) {
    for (const uint16_t seated : kFortyPin) {
        for (const uint16_t chosen : kFortyPin) {
            for (const uint16_t tried : flash::SignatureReadsToTry(chosen)) {
                ChipBench c(seated);
                for (size_t a = 0; a < c.chip->State().memory.size(); ++a)
                    c.chip->State().memory[a] = static_cast<uint8_t>(a * 7 + 1);
                const sim::FlashChipState before = c.chip->State();
                ProgrammingWatch watch;
                c.b.bench.Watch(&watch);
                const std::string report = flash::ReadSignature(c.socket, {tried, c.image, c.progress});
                c.b.bench.Watch(nullptr);
                const std::string what = std::string(c.device.chip) + " read as an " +
                                         std::string(flash::FindDevice(tried)->chip);
                EXPECT_FALSE(watch.vpp) << what;
                EXPECT_EQ(c.chip->State(), before) << what;
                for (const std::string& v : c.chip->Violations())
                    EXPECT_TRUE(c.device.family == flash::Family::Isp && v.starts_with("read without programming voltage"))
                        << what << ": " << v;
            }
        }
    }
}

// A socket that does not answer the chosen device's signature read is read
// as the other 40-pin devices' reads that are safe there, once for each read
// unlike its own, and the first that answers names the chip; the ISP chips,
// whose read is never tried on another chip, are only named.
TEST(FlashBench, ASocketThatDoesNotAnswerIsReadAsTheOtherChipsOfItsSocket) {
    struct Case {
        int seated;  // -1: an empty socket
        uint16_t chosen;
        std::vector<uint16_t> reads;  // the device types read as, besides the chosen
        cli::ChipFound found;
    };
    const std::string named = " Or an 89S53 or 89S8252 is in the socket, whose signature read applies the programming "
                              "voltage and runs only when chosen: read its signature with -d 89S53.";
    const Case cases[] = {
        {AT89C52, AT89C51, {AT89C52},
         {cli::ChipFound::Other, "The chip in the socket is an 89C52, not an 89C51: it answers FF FF to the 89C51's "
                                 "signature read and 1E 52 to its own (-d 89C52)."}},
        {AT89C55, AT89C51, {AT89C52},
         {cli::ChipFound::Other, "The chip in the socket is an 89C55, not an 89C51: it answers FF FF to the 89C51's "
                                 "signature read and 1E 55 to its own (-d 89C55)."}},
        {AT89C55WD, AT89C52, {AT89C55WD},
         {cli::ChipFound::Other, "The chip in the socket is an 89C55WD, not an 89C52: it answers FF FF to the 89C52's "
                                 "signature read and 1E 55 to its own (-d 89C55WD)."}},
        {AT89C51RC, AT89S53, {AT89C52, AT89C55WD},
         {cli::ChipFound::Other, "The chip in the socket is an 89C51RC, not an 89S53: it answers FF FF to the 89S53's "
                                 "signature read and 1E 51 to its own (-d 89C51RC)."}},
        {AT89C52, AT89C51RC, {AT89C52},
         {cli::ChipFound::Other, "The chip in the socket is an 89C52, not an 89C51RC: it answers FF FF to the "
                                 "89C51RC's signature read and 1E 52 to its own (-d 89C52)."}},
        {AT89S8252, AT89C55WD, {AT89C52},
         {cli::ChipFound::None, "The socket does not answer: its signature reads FF FF. Is an 89C55WD seated in its "
                                "socket, the right way round?" + named}},
        {-1, AT89C51, {AT89C52, AT89C55WD},
         {cli::ChipFound::None, "The socket does not answer: its signature reads FF FF. Is an 89C51 seated in its "
                                "socket, the right way round?" + named}},
        {-1, AT89S53, {AT89C52, AT89C55WD},
         {cli::ChipFound::None, "The socket does not answer: its signature reads FF FF. Is an 89S53 seated in its "
                                "socket, the right way round? It does not answer the other 40-pin chips' signature "
                                "reads either."}},
        // The 20-pin chips share one read.
        {-1, AT89C2051, {},
         {cli::ChipFound::None, "The socket does not answer: its signature reads FF FF. Is an 89C2051 seated in its "
                                "socket, the right way round? A chip of another family answers nothing to its "
                                "signature read."}},
    };
    for (const Case& k : cases) {
        ChipBench c(k.seated < 0 ? k.chosen : static_cast<uint16_t>(k.seated), k.seated >= 0);
        std::vector<uint16_t> reads;
        const cli::SignatureAs readAs = [&](uint16_t type) {
            reads.push_back(type);
            return flash::ReadSignature(c.socket, {type, c.image, c.progress});
        };
        const std::string report = flash::ReadSignature(c.socket, {k.chosen, c.image, c.progress});
        const cli::ChipFound found = programs::JudgeFlashChip(report, k.chosen, readAs);
        EXPECT_EQ(found.kind, k.found.kind) << found.text;
        EXPECT_EQ(found.text, k.found.text);
        EXPECT_EQ(reads, k.reads) << k.found.text;
    }
}

// A board whose lines were never set powers the socket with the programming
// voltage on; the session rests it before the first command.
TEST(FlashBench, TheFirstCommandNeverPowersAnUnrestedSocket) {
    for (bool session : {false, true}) {
        auto chip = sim::FlashChip::Make("89C52");
        sim::BenchBoard b;
        b.bench.Insert(chip.get());
        flash::FlashSocket socket(b.board);
        flash::StartUpBoard(b.board);
        shell::Buffer image;
        image.fill(shell::kErasedEntry);
        device::NoProgress progress;
        const flash::Request request{AT89C52, image, progress};
        if (session) {
            device::PortSession run(b.bench, b.board, [&] { flash::BoardIdle(socket, AT89C52); });
            run.Run(0x378, [&] { flash::ReadDevice(socket, request); });
        } else {
            b.bench.Claim(0x378);
            flash::ReadDevice(socket, request);
        }
        EXPECT_EQ(Recorded(*chip, "supply came up with the programming voltage applied"), !session);
    }
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Corvina's window logic on a fake view over the bench, with `name` in the
// socket and chosen in the device list.
struct CorvinaOnTheBench {
    CorvinaOnTheBench(const char* name, uint16_t deviceType) : chip(sim::FlashChip::Make(name)) {
        board.bench.Insert(chip.get());
        logic.FormCreate();
        view.items[Ctl::cboType] = deviceType;
        logic.cboTypeChange();
    }
    shell::CorvinaState state;
    FakeMainView view;
    TempFolder folder;
    sim::BenchBoard board;
    std::unique_ptr<sim::FlashChip> chip;
    shell::CorvinaDevice device{state, board.board};
    shell::CorvinaMain logic{state, view, {board.bench, board.timer, board.board, &device},
                             shell::SettingsLocation("C.set", {folder.path()})};
};

// A user with an 89C1051 in the socket: open a file, write it, read it back, verify.
TEST(CorvinaOnTheBench, OpenWriteReadVerifyThroughTheMainWindow) {
    CorvinaOnTheBench w("89C1051", AT89C1051);
    auto& [state, view, folder, board, chip, device, logic] = w;
    view.chosenFile = FIXTURES "/blink.ihx";
    logic.mnuFileOpenClick();
    const shell::Buffer opened = state.DataBuffer;

    view.labelTexts.clear();
    logic.cmdWriteClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Programming/Verify OK", "WRITE", Box::Information}));
    const std::vector<std::string> progress{"", "Programming", "00FF", "01FF", "02FF", "03FF",
                                            "", "Verifying",   "00FF", "01FF", "02FF", "03FF"};
    EXPECT_EQ(view.labelTexts, progress);

    state.EraseBuffer();
    logic.cmdReadClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Data Reading Complete", "READ", Box::Information}));
    EXPECT_TRUE(std::equal(opened.begin(), opened.begin() + 0x400, state.DataBuffer.begin()));
    EXPECT_EQ(view.panels[0], " Hex File :  NONE");

    logic.cmdVerifyClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Verify OK", "VERIFY", Box::Information}));
    state.DataBuffer[0x3FF] = 0x00;
    logic.cmdVerifyClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Buffer Verify Error @ Address  03FF\nData Read  =  FF\nProg Data   =  00",
                                           "VERIFY", Box::Warning}));
    logic.cmdBlankChkClick();
    EXPECT_EQ(view.boxes.back().title, "BLANK CHECK");
    EXPECT_EQ(view.boxes.back().kind, Box::Warning);
    logic.cmdSignatureClick();
    EXPECT_EQ(view.boxes.back(),
              (ShownBox{"Signature Bytes Info For 89C1051\nByte-1  = 1E\nByte-2  = 11", "SIGNATURE", Box::Information}));
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
    EXPECT_EQ(board.bench.UnclaimedAccesses(), 0u);
    EXPECT_EQ(board.board.PowerFlags & 0x81, 0x81) << "the device layer's start-up values";
}

// Corvina's Erase: asked first, No the default; Yes erases the chip, lock bits too.
TEST(CorvinaErase, AskedFirstThenErasesLockBitsAndAll) {
    CorvinaOnTheBench w("89C2051", AT89C2051);
    auto& [state, view, folder, board, chip, device, logic] = w;
    for (uint32_t a = 0; a < 0x800; ++a) state.DataBuffer[a] = static_cast<uint16_t>(a & 0x7F);
    state.ProgramBits = flash::kLockBit1 | flash::kLockBit2;
    logic.cmdWriteClick();
    ASSERT_EQ(view.boxes.back().text, "Programming/Verify OK\nLock Bits Programmed");
    ASSERT_EQ(chip->State().lockBits, 0x03);

    view.boxes.clear();
    logic.mnuDeviceEraseClick();  // No, the default
    EXPECT_EQ(view.boxes, (std::vector<ShownBox>{{"Erase the uController? Its program memory and lock bits will be "
                                                  "cleared.",
                                                  "ERASE", Box::Question}}));
    EXPECT_EQ(view.commandsRun, 1) << "only the write ran";
    EXPECT_EQ(chip->State().memory[1], 1);

    view.answers = {Answer::Yes};
    view.labelTexts.clear();
    logic.mnuDeviceEraseClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Erasing OK", "ERASE", Box::Information}));
    EXPECT_EQ(chip->State().lockBits, 0);
    EXPECT_EQ(chip->State().memory, std::vector<uint8_t>(0x800, 0xFF));
    EXPECT_EQ(view.labelTexts.front(), "");
    EXPECT_EQ(view.labelTexts[1], "Erasing");
    EXPECT_NE(std::find(view.labelTexts.begin(), view.labelTexts.end(), "Verifying"), view.labelTexts.end());
    EXPECT_EQ(state.DataBuffer[1], 1) << "the buffer is not the chip";
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
}

}  // namespace
}  // namespace test
