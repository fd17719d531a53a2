// SPDX-License-Identifier: GPL-3.0-or-later
// Corvina's routines on the bench, watched at the socket's lines: the
// sequences and values the chips' timing diagrams ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SocketProbe.h"
#include "device/HexText.h"
#include "flash/FlashEntries.h"
#include "flash/IspFamily.h"
#include "flash/StandardFamily.h"
#include "flash/WdFamily.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"

namespace test {
namespace {

// Type codes follow declaration order, AT89C51 as 0 through AT89C51RC as 10, so the unknown-type
// test below passes 11, one past the last.
enum Type : uint16_t {
    AT89C51, AT89C52, AT89C55, AT89C1051, AT89C1051U, AT89C2051, AT89C4051, AT89S53, AT89S8252, AT89C55WD, AT89C51RC
};

// What a routine showed, in order: "00FF", ..., and the activity words.
struct RecordedProgress : device::ProgressSink {
    // Hex4 turns an address into four hex digits, so the progress mark at 0x00FF is recorded as
    // "00FF"; activity words are kept as given, interleaved in the one list.
    void ShowProgress(uint16_t a) override { shown.push_back(device::Hex4(a)); }
    void ShowActivity(std::string_view word) override { shown.emplace_back(word); }
    std::vector<std::string> shown;
};

// The flash board on the bench at rest, as the program leaves it after start-up.
struct FlashBench {
    // The board and its socket share this bench; socket refers to b.board, so b must be declared
    // and built first.
    sim::BenchBoard b;
    flash::FlashSocket socket{b.board};
    shell::Buffer image;
    RecordedProgress progress;
    explicit FlashBench(uint16_t type, sim::SocketChip* chip = nullptr) {
        // Every entry starts erased, so a write programs nothing unless a test sets a byte.
        image.fill(shell::kErasedEntry);
        // With the default nullptr the socket stays empty; the tests below treat an empty socket
        // as reading 0xFF at every address.
        b.bench.Insert(chip);
        b.bench.Claim(0x378);
        flash::StartUpBoard(b.board);
        // BoardIdle leaves the lines in the rest state that ExpectAtRest checks.
        flash::BoardIdle(socket, type);
    }
    // programBits defaults to 0: the AT89C52 case below shows that a write then gives the erase
    // pulse only and no lock pulses.
    flash::Request For(uint16_t type, uint16_t programBits = 0) { return {type, image, progress, programBits}; }
};

// The rest state: data port 0x15, the low four control bits high, the supply off and the bus
// register driving nothing.
void ExpectAtRest(FlashBench& f, const std::string& what) {
    EXPECT_EQ(f.b.bench.DataPort(), 0x15) << what;
    EXPECT_EQ(f.b.bench.ControlPort() & 0x0F, 0x0F) << what;
    EXPECT_FALSE(f.b.bench.Lines().SupplyOn()) << what;
    EXPECT_FALSE(f.b.bench.Lines().bus) << what << ": the bus register drives nothing";
}

TEST(FlashSocket, BoardIdleAndPowerOnFromZeroedShadows) {
    for (uint16_t type : {AT89C52, AT89C2051}) {
        FlashBench f(type);
        ExpectAtRest(f, "after BoardIdle");
        // The board's control shadow starts from zero and BoardIdle leaves it at 0x81.
        EXPECT_EQ(f.b.board.ControlByte, 0x81);
        // Only the 20-pin AT89C2051 gets 0x02 on the high address lines; the 40-pin AT89C52 gets
        // 0x00.
        EXPECT_EQ(f.b.bench.Lines().addressHigh, type == AT89C2051 ? 0x02 : 0x00) << "the 20-pin chip held in reset";
        const uint64_t before = f.b.bench.Now();
        f.socket.PowerOn();
        EXPECT_EQ(f.b.bench.Lines().controlRegister, 0x01);
        // The bench clock counts nanoseconds (150'000'000 is 150 ms below), so PowerOn waits at
        // least half a second.
        EXPECT_GE(f.b.bench.Now() - before, 500'000'000u);
        EXPECT_EQ(f.b.bench.ControlPort() & 0x01, 0);
    }
    FlashBench f(AT89C52);
    // ReverseDataBits mirrors the byte bit for bit: 0x12 is 00010010, which becomes 01001000, or
    // 0x48; 0x01 and 0x80 swap.
    for (auto [in, out] : {std::pair{0x12, 0x48}, {0x01, 0x80}, {0x80, 0x01}}) {
        f.socket.DataByte = static_cast<uint16_t>(in);
        f.socket.ReverseDataBits();
        EXPECT_EQ(f.socket.DataByte, out) << in;
    }
}

TEST(FlashRoutines, AddressesReachTheirLines) {
    // present is the family's address routine, so one table covers both the standard and the WD
    // layouts.
    struct Case {
        uint16_t type;
        uint32_t address;
        uint8_t high;
        void (*present)(flash::Job&, uint32_t);
    };
    // Standard chips put the address's high byte on the high lines, and the 89C51 also sets bit 4:
    // 0x0ABC gives 0x0A | 0x10 = 0x1A. WD chips move address bit 14 to line bit 7: 0x4123 gives
    // 0x01 | 0x80 = 0x81, and 0x7FFF gives 0x3F | 0x80 = 0xBF.
    const Case cases[] = {
        {AT89C51, 0x0FFF, 0x1F, flash::standard::PresentAddress},  // bit 4 set for every 89C51 address
        {AT89C51, 0x0ABC, 0x1A, flash::standard::PresentAddress},
        {AT89C52, 0x1FFF, 0x1F, flash::standard::PresentAddress},
        {AT89C55, 0x4FFF, 0x4F, flash::standard::PresentAddress},
        {AT89S8252, 0x27FF, 0x27, flash::standard::PresentAddress},
        {AT89C55WD, 0x4000, 0x80, flash::wd::PresentAddress},      // address bit 14 on its own line
        {AT89C55WD, 0x3FFF, 0x3F, flash::wd::PresentAddress},
        {AT89C51RC, 0x4123, 0x81, flash::wd::PresentAddress},
        {AT89C51RC, 0x7FFF, 0xBF, flash::wd::PresentAddress},
    };
    for (const Case& c : cases) {
        FlashBench f(c.type);
        // FindDevice is dereferenced without a check, so every type in the table has to be in the
        // catalogue.
        flash::Job job{f.socket, *flash::FindDevice(c.type), f.image, f.progress};
        c.present(job, c.address);
        // The low eight address bits reach the low lines unchanged in both families.
        EXPECT_EQ(f.b.bench.Lines().addressLow, c.address & 0xFF) << c.address;
        EXPECT_EQ(f.b.bench.Lines().addressHigh, c.high) << c.address;
    }
}

// The pulses an all-0xFF write gives: no byte is programmed, only the erase
// and the program bits chosen.
TEST(FlashRoutines, AnErasedImageGetsTheErasePulseAndTheChosenLockPulsesOnly) {
    // modes lists each pulse's control mode in order, the erase pulse first; data is only checked
    // for the pulses after it.
    struct Case {
        uint16_t type, programBits;
        std::vector<uint8_t> modes;                 // of the pulses, with the supply on
        std::vector<std::optional<uint8_t>> data;   // what the bus drove at the lock pulses
    };
    // Program bits are a mask: 0x05 sets bits 0 and 2, so Lock Bit-1 and Lock Bit-3 are pulsed.
    // The 20-pin AT89C4051 takes only two of 0x0F's four bits, and the AT89C55WD's erase takes two
    // pulses before its lock pulses.
    const Case cases[] = {
        {AT89C52, 0x00, {0x15}, {}},
        {AT89C52, 0x05, {0x15, 0x7D, 0x35}, {}},               // Lock Bit-1 and -3, not -2
        {AT89C4051, 0x0F, {0x03, 0x1F, 0x0B}, {}},             // no Lock Bit-3 nor fuse on a 20-pin chip
        {AT89S53, 0x01, {0x15, 0x35, 0x4D}, {0x7F, 0xFF}},
        {AT89S53, 0x0F, {0x15, 0x35, 0x4D}, {0x1F, 0xFE}},
        {AT89S8252, 0x08, {0x15, 0x35, 0x4D}, {0xFF, 0xFE}},   // the lock byte is pulsed all the same
        {AT89C55WD, 0x07, {0x15, 0x15, 0x7D, 0x1D, 0x35}, {}},  // two erase passes
    };
    for (const Case& c : cases) {
        SocketProbe probe;
        FlashBench f(c.type, &probe);
        EXPECT_EQ(flash::WriteDevice(f.socket, f.For(c.type, c.programBits)), "OK");
        std::vector<uint8_t> modes;
        for (const Pulse& p : probe.pulses) modes.push_back(p.mode);
        EXPECT_EQ(modes, c.modes) << c.type << " bits " << c.programBits;
        // Entry i of data is matched with pulse i + 1, skipping the erase pulse, and the bound
        // stops before the end of the recorded pulses.
        for (size_t i = 0; i < c.data.size() && i + 1 < probe.pulses.size(); ++i)
            EXPECT_EQ(probe.pulses[i + 1].data, c.data[i]) << c.type << " pulse " << i + 1;
        ExpectAtRest(f, "after the write");
    }
}

// Only bytes that differ from the erased entry are pulsed: the two set here give three pulses with
// the erase, 0x00 at address 0x0000 and 0x5A at 0x1FFF, the top of the AT89C52.
TEST(FlashRoutines, ProgrammedBytesGetOnePulseEachAtTheirAddress) {
    SocketProbe probe;
    FlashBench f(AT89C52, &probe);
    f.image[0x0000] = 0x00;
    f.image[0x1FFF] = 0x5A;
    flash::WriteDevice(f.socket, f.For(AT89C52));
    ASSERT_EQ(probe.pulses.size(), 3u) << "erase and two bytes";
    EXPECT_EQ(probe.pulses[1].data, 0x00);
    EXPECT_EQ(probe.pulses[2].data, 0x5A);
    EXPECT_EQ(probe.pulses[2].mode, 0x6D);
    // At least 10 ms for the erase pulse and at least 12 µs for the programming pulse, in bench
    // nanoseconds.
    EXPECT_GE(probe.pulses[0].width, 10'000'000u) << "the erase pulse";
    EXPECT_GE(probe.pulses[2].width, 12'000u) << "the programming pulse";
}

TEST(FlashRoutines, TheTwentyPinCounterStepsOncePerByte) {
    // A 20-pin chip has no address lines of its own: a counter steps once per byte, size times for
    // a read and twice that for a write, which programs and then verifies.
    for (uint16_t type : {AT89C1051, AT89C2051, AT89C4051}) {
        const uint32_t size = flash::FindDevice(type)->size;
        SocketProbe probe;
        FlashBench f(type, &probe);
        flash::ReadDevice(f.socket, f.For(type));
        EXPECT_EQ(probe.counterClocks, static_cast<int>(size)) << "a read: one clock after each byte, the last too";
        probe.counterClocks = 0;
        EXPECT_EQ(flash::WriteDevice(f.socket, f.For(type)), "OK");
        EXPECT_EQ(probe.counterClocks, static_cast<int>(2 * size)) << "program pass and verify pass";
        // With an all-erased image the write gives no programming pulse at all.
        EXPECT_EQ(probe.pulses.size(), 1u) << "the erase only";
    }
    // Mirrored data: 0x01 goes to the board as 0x80.
    SocketProbe probe;
    FlashBench f(AT89C2051, &probe);
    // On a 20-pin chip the data byte is mirrored before it reaches the board, so the image's 0x01
    // is driven as 0x80.
    f.image[5] = 0x01;
    flash::WriteDevice(f.socket, f.For(AT89C2051));
    ASSERT_EQ(probe.pulses.size(), 2u);
    EXPECT_EQ(probe.pulses[1].data, 0x80);
}

TEST(FlashRoutines, TheWdEraseRunsTwoPassesAndOnlyThe89C55WDPausesAfterEach) {
    // Index 0 holds the AT89C55WD's gap between its two erase pulses, index 1 the AT89C51RC's.
    uint64_t gaps[2];
    for (uint16_t type : {AT89C55WD, AT89C51RC}) {
        SocketProbe probe;
        FlashBench f(type, &probe);
        EXPECT_EQ(flash::WriteDevice(f.socket, f.For(type)), "OK");
        ASSERT_EQ(probe.pulses.size(), 2u) << "two erase pulses, no programming";
        // Each pass: the pulse, 150 ms, the supply off.
        for (const Pulse& p : probe.pulses) {
            // The first supply change after a pulse's start is taken as the supply going off at
            // the end of that pass.
            auto off = std::find_if(probe.supplyChanges.begin(), probe.supplyChanges.end(),
                                    [&](uint64_t t) { return t > p.start; });
            ASSERT_NE(off, probe.supplyChanges.end());
            EXPECT_GE(*off - p.start, 150'000'000u);
        }
        gaps[type == AT89C51RC] = probe.pulses[1].start - probe.pulses[0].start;
    }
    // The AT89C55WD's gap exceeds the AT89C51RC's by 500 to 510 ms, the extra pause that only it
    // gets.
    EXPECT_GE(gaps[0] - gaps[1], 500'000'000u);
    EXPECT_LT(gaps[0] - gaps[1], 510'000'000u);
}

TEST(FlashRoutines, ProgressCountsUpEvery256BytesAndStartsOverForVerify) {
    FlashBench f(AT89C1051);  // 1 KB
    flash::WriteDevice(f.socket, f.For(AT89C1051));
    // 1 KB is four blocks of 256 bytes, so each pass shows the last address of each block, 00FF to
    // 03FF; "Verifying" separates the program pass from the verify pass, whose count starts over.
    const std::vector<std::string> expected{"00FF", "01FF", "02FF", "03FF", "Verifying", "00FF", "01FF", "02FF", "03FF"};
    EXPECT_EQ(f.progress.shown, expected);
    f.progress.shown.clear();
    flash::BlankCheckDevice(f.socket, f.For(AT89C1051));
    EXPECT_EQ(f.progress.shown, (std::vector<std::string>{"00FF", "01FF", "02FF", "03FF"}));
    f.progress.shown.clear();
    flash::ReadSignature(f.socket, f.For(AT89C1051));
    EXPECT_TRUE(f.progress.shown.empty()) << "the signature shows no progress";
}

// Every routine of every family ends with the board at rest, failing or not.
TEST(FlashRoutines, EveryRoutineLeavesTheBoardAtRest) {
    using Entry = std::string (*)(flash::FlashSocket&, const flash::Request&);
    // Every routine shares one signature, so one table drives all of them.
    const std::pair<const char*, Entry> entries[] = {
        {"blank check", flash::BlankCheckDevice}, {"read", flash::ReadDevice},          {"write", flash::WriteDevice},
        {"verify", flash::VerifyDevice},          {"signature", flash::ReadSignature},
        {"erase", flash::EraseDevice},
    };
    // One type per family: standard 40-pin, 20-pin, the AT89S8252 and WD.
    for (uint16_t type : {AT89C51, AT89C1051, AT89S8252, AT89C55WD}) {
        for (auto [name, entry] : entries) {
            for (bool failing : {false, true}) {  // an empty socket reads 0xFF: a 00 in the image fails
                FlashBench f(type);
                if (failing) f.image[0x100] = 0x00;
                // 0x0F asks for every program bit, so each family's lock pulses are run as well.
                entry(f.socket, f.For(type, 0x0F));
                ExpectAtRest(f, std::string(flash::FindDevice(type)->chip) + " " + name + (failing ? " failing" : ""));
            }
        }
    }
}

TEST(FlashEntries, FailuresNameTheAddressAndTheBytes) {
    // The image differs from the chip only at 0x012A, so that is the address the failures name.
    FlashBench f(AT89C52);  // an empty socket: every byte reads 0xFF
    f.image[0x012A] = 0x3C;
    EXPECT_EQ(flash::VerifyDevice(f.socket, f.For(AT89C52)),
              "Buffer Verify Error @ Address  012A\nData Read  =  FF\nProg Data   =  3C");
    EXPECT_EQ(flash::WriteDevice(f.socket, f.For(AT89C52)),
              "Program Verify Error @ Address  012A\nData Read  =  FF\nProg Data   =  3C");
    // The blank check tests the chip alone, all 0xFF in an empty socket, so the image's 0x3C does
    // not make it fail.
    EXPECT_EQ(flash::BlankCheckDevice(f.socket, f.For(AT89C52)), "OK");
}

TEST(FlashEntries, AnUnknownDeviceTypeRunsNothingAndSaysSo) {
    FlashBench f(AT89C52);
    // AccessCount is taken after the bench is set up, so only the routines' own port accesses
    // would change it.
    const uint64_t accesses = f.b.bench.AccessCount();
    using Entry = std::string (*)(flash::FlashSocket&, const flash::Request&);
    for (Entry entry : {Entry(flash::BlankCheckDevice), Entry(flash::WriteDevice), Entry(flash::VerifyDevice),
                        Entry(flash::ReadDevice), Entry(flash::ReadSignature)}) {
        const std::string text = entry(f.socket, f.For(11));
        EXPECT_NE(text, "OK");
        // The text names the unknown type, 11.
        EXPECT_NE(text.find("11"), std::string::npos) << text;
    }
    EXPECT_EQ(f.b.bench.AccessCount(), accesses) << "the board was not touched";
}

TEST(FlashCatalogue, EachDeviceTakesOnlyTheProgramBitsItHas) {
    // Each device's number of program bits is what 0xFF is masked down to: three on the 89C51, the
    // WD chips and the AT89C51RC, two on the 20-pin chips, four on the AT89S8252.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {AT89C51, 0x07}, {AT89C4051, 0x03}, {AT89C1051U, 0x03}, {AT89S8252, 0x0F}, {AT89C55WD, 0x07}, {AT89C51RC, 0x07}};
    for (auto [type, takes] : cases) EXPECT_EQ(flash::ProgramBitsFor(*flash::FindDevice(type), 0xFF), takes) << type;
}

}  // namespace
}  // namespace test
