// SPDX-License-Identifier: GPL-3.0-or-later
// Every EEPROM on the bench with its datasheet model in the socket: what a
// user does with it, and what the model refuses when the timing is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContentionAside.h"
#include "EepromPartBench.h"
#include "FakeMainView.h"
#include "TempFolder.h"
#include "eeprom/EepromEntries.h"
#include "shell/AppState.h"
#include "shell/HexFile.h"
#include "shell/QuillonDevice.h"
#include "shell/QuillonMain.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"

namespace test {
namespace {

std::string Hex(uint32_t value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool Recorded(const sim::EepromChip& chip, const std::string& start) {
    for (const std::string& v : chip.Violations())
        if (v.starts_with(start)) return true;
    return false;
}

void ExpectNoFault(const PartBench& p, const std::string& what) {
    EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << what;
    EXPECT_EQ(WarningsBesidesContention(*p.chip), std::vector<std::string>{}) << what;
    EXPECT_EQ(p.b.bench.UnclaimedAccesses(), 0u) << what;
}

class EveryPart : public ::testing::TestWithParam<uint16_t> {};

// The compiler's program over the whole device, then a window of one byte at a time.
TEST_P(EveryPart, WritesReadsErasesAndVerifiesItsWindow) {
    PartBench p(GetParam());
    const std::string what(p.device.chip);
    std::ifstream in(FIXTURES "/blink.ihx");
    ASSERT_EQ(shell::ReadHexStream(in, p.image), "OK");
    const shell::Buffer program = p.image;
    EXPECT_EQ(p.Write(p.Whole()), "OK") << what;
    p.image.fill(0);
    p.Read();
    EXPECT_TRUE(std::equal(program.begin(), program.begin() + p.device.size, p.image.begin())) << what;
    p.image = program;
    p.image[0x0123] ^= 0x01;
    EXPECT_EQ(p.Verify(p.Whole()), "Buffer Verify Error @ Device Address  0123\nData Read  =  " +
                                       Hex(program[0x0123], 2) + "\nProg Data   =  " + Hex(p.image[0x0123], 2))
        << what;
    EXPECT_EQ(p.Erase(), "OK") << what;
    EXPECT_TRUE(std::all_of(p.chip->State().memory.begin(), p.chip->State().memory.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(p.BlankCheck(), "OK") << what;

    // A window: buffer 0x0010-0x001F to device 0x0100, a byte at a time.
    for (uint16_t i = 0; i < 16; ++i) p.image[0x10 + i] = static_cast<uint16_t>(0xA0 + i);
    for (uint16_t i = 0; i < 16; ++i) {
        const uint16_t at = static_cast<uint16_t>(0x100 + i);
        const eeprom::Window one{static_cast<uint16_t>(0x10 + i), static_cast<uint16_t>(0x10 + i), at};
        ASSERT_EQ(p.Write(one), "OK") << what << " " << at;
    }
    for (uint32_t a = 0; a < p.device.size; ++a) {
        const bool inWindow = a >= 0x100 && a < 0x110;
        const uint8_t expected = inWindow ? static_cast<uint8_t>(0xA0 + (a - 0x100)) : 0xFF;
        ASSERT_EQ(p.chip->State().memory[a], expected) << what << " at " << a;
    }
    EXPECT_EQ(p.Verify({0x10, 0x1F, 0x100}), "OK") << what;
    ExpectNoFault(p, what);
}

INSTANTIATE_TEST_SUITE_P(QuillonBench, EveryPart,
                         ::testing::Values(AT28C16, AT28C17, AT28C64, AT28C256, AT29C256, X2816, X2817, X2864),
                         [](const ::testing::TestParamInfo<uint16_t>& testInfo) {
                             return std::string(eeprom::FindDevice(testInfo.param)->chip);
                         });

// A wrong byte at the first, a middle and the last address: every pass that
// checks the part reads it to its end.
struct WrongByte {
    uint16_t type;
    uint32_t address;
};

const WrongByte kWrongBytes[] = {
    {AT28C16, 0x0000},  {AT28C16, 0x03A6},  {AT28C16, 0x07FF},
    {AT28C256, 0x0000}, {AT28C256, 0x4A5B}, {AT28C256, 0x7FFF},
    {AT29C256, 0x0000}, {AT29C256, 0x2C3D}, {AT29C256, 0x7FFF},
};

class WrongPartByte : public ::testing::TestWithParam<WrongByte> {};

TEST_P(WrongPartByte, EveryCheckFindsIt) {
    const WrongByte& w = GetParam();
    const std::string at = Hex(w.address, 4);
    PartBench held(w.type);  // the part holds it
    held.chip->State().memory[w.address] = 0x5A;
    EXPECT_EQ(held.BlankCheck(), "Blank Check Error @ Device Address  " + at + "\nData Read  =  5A");
    EXPECT_EQ(held.Verify(held.Whole()),
              "Buffer Verify Error @ Device Address  " + at + "\nData Read  =  5A\nProg Data   =  FF");
    ExpectNoFault(held, "blank check and verify at " + at);

    PartBench written(w.type);  // the part cannot take it
    written.chip->WillNotProgram(w.address);
    written.image[w.address] = 0x5A;
    EXPECT_EQ(written.Write(written.Whole()),
              "Program Verify Error @ Device Address  " + at + "\nData Read  =  FF\nProg Data   =  5A");
    ExpectNoFault(written, "write at " + at);

    PartBench erased(w.type);  // the part holds it and cannot lose it
    erased.chip->State().memory[w.address] = 0x5A;
    erased.chip->WillNotProgram(w.address);
    EXPECT_EQ(erased.Erase(), "Erasing Error @ Device Address  " + at + "\nData Read  =  5A");
    ExpectNoFault(erased, "erase at " + at);
}

INSTANTIATE_TEST_SUITE_P(QuillonBench, WrongPartByte, ::testing::ValuesIn(kWrongBytes),
                         [](const ::testing::TestParamInfo<WrongByte>& testInfo) {
                             return std::string(eeprom::FindDevice(testInfo.param.type)->chip) + "_" +
                                    Hex(testInfo.param.address, 4);
                         });

// A fixed delay shorter than the part's write cycle is found at the first
// cycle, by one look at the part after the delay: the command stops there,
// naming the delay and Auto, and lets the cycle finish first, so that nothing
// is written into a running cycle. Parts of one type differ: a 28C256 whose
// cycle takes 5 ms is written at 5 msec, and a 28C64 whose cycle takes the
// 10 ms its later parts may take is written under Auto.
TEST(QuillonBench, AWriteDelayShorterThanThePartsCycleIsFoundAtTheFirstCycle) {
    struct Case {
        uint16_t type, delay;
        uint64_t cycle;  // ns; 0: the bench model's own (10 ms for the 28C256, 1 ms for the 28C64 and 28C16)
        const char* result;
    };
    const std::string busy = " write delay: choose a longer delay, or Auto, which waits as long as the part needs.\n"
                             "The chip is partly written.";
    const Case cases[] = {
        {AT28C256, k5ms, 0, "The 28C256 was still busy at 0000 after the 5 msec"},
        {AT28C256, k1ms, 0, "The 28C256 was still busy at 0000 after the 1 msec"},
        {AT28C256, k10ms, 0, "OK"},
        {AT28C256, k5ms, 5'000'000, "OK"},
        {AT28C64, k1ms, 10'000'000, "The 28C64 was still busy at 0000 after the 1 msec"},  // a later B part
        {AT28C64, kAuto, 10'000'000, "OK"},
        {AT28C16, k1ms, 0, "OK"},
    };
    for (const Case& c : cases) {
        PartBench p(c.type);
        if (c.cycle) p.chip->SetWriteCycle(c.cycle);
        for (uint16_t a = 0; a < 0x100; ++a) p.image[a] = static_cast<uint16_t>((0x10 + a) & 0xFF);
        const std::string what =
            std::string(p.device.chip) + (c.delay == kAuto ? " under Auto" : " at " + std::to_string(c.delay) + " ticks");
        const std::string result = p.Write({0, 0xFF, 0}, c.delay);
        EXPECT_EQ(result, c.result == std::string("OK") ? "OK" : c.result + busy) << what;
        EXPECT_FALSE(Recorded(*p.chip, "write pulse during the write cycle")) << what;
        EXPECT_EQ(p.chip->WriteCycles(), result == "OK" ? (p.device.pageBytes > 1 ? 4u : 256u) : 1u)
            << what << ": stopped after the first cycle";
        EXPECT_TRUE(!p.b.bench.Lines().SupplyOn()) << what;
    }
}

// A write the routine gets wrong: the part ignores it, the verify pass finds it.
TEST(QuillonBench, ThePartIgnoresWritesItCannotTake) {
    struct Case {
        const char* name;
        std::function<void(eeprom::EepromSocket&)> before;  // between the supply and the first byte
        const char* violation;
    };
    const Case cases[] = {
        {"output enable low", [](eeprom::EepromSocket& s) { s.EnableDeviceOutput(); }, "write pulse while /OE is low"},
        {"right after power-up",
         [](eeprom::EepromSocket& s) {
             s.PowerOff();  // and on again without the 500 ms wait
             s.ReleaseBus();
             s.PowerFlags &= ~0x80;
             s.ClearControlBit0();
             s.SendControlByte();
             s.SelectDevice();
         },
         "write pulse"},
    };
    for (const Case& k : cases) {
        PartBench p(AT28C17);
        eeprom::EepromSocket& s = p.socket;
        s.PrepareWriteLine();
        s.PowerOn();
        s.DisableDeviceOutput();
        s.SelectDevice();
        k.before(s);
        s.PresentAddress(0x10);
        s.DataByte = 0x42;
        s.ShiftOutData();
        s.PulseWrite();
        s.DelayWrite(k10ms);
        s.BoardIdle();
        EXPECT_EQ(p.chip->State().memory[0x10], 0xFF) << k.name;
        EXPECT_TRUE(Recorded(*p.chip, k.violation)) << k.name << ": " << ::testing::PrintToString(p.chip->Violations());
        p.image[0x10] = 0x42;
        EXPECT_EQ(p.Verify({0x10, 0x10, 0x10}), "Buffer Verify Error @ Device Address  0010\nData Read  =  FF\nProg Data   =  42");
    }
}

TEST(QuillonBench, AStuckLineAndAnEmptySocket) {
    PartBench stuck(AT28C64);
    stuck.b.bench.StuckDataLine(0, true);
    stuck.image[0] = 0x10;
    EXPECT_EQ(stuck.Write({0, 0, 0}), "Program Verify Error @ Device Address  0000\nData Read  =  11\nProg Data   =  10");
    // The low-address latch takes A0 high too: the byte went to address 1, and
    // the blank check's read of 0000 finds it there, with its bit 0 high.
    EXPECT_EQ(stuck.BlankCheck(), "Blank Check Error @ Device Address  0000\nData Read  =  11");
    stuck.chip->State().memory[1] = 0xFF;
    EXPECT_EQ(stuck.BlankCheck(), "OK") << "a stuck-high line still reads blank where the chip is";

    PartBench empty(AT28C64);
    empty.b.bench.Insert(nullptr);
    empty.image.fill(0);
    empty.Read();
    EXPECT_TRUE(std::all_of(empty.image.begin(), empty.image.begin() + 0x2000, [](uint16_t v) { return v == 0xFF; }));
    EXPECT_EQ(empty.BlankCheck(), "OK") << "an empty socket reads as a blank part";
    empty.image[5] = 0x55;
    EXPECT_EQ(empty.Write({0, 7, 0}),
              "No part answers in the socket: its write cycle never began. Check the part, its seating and the "
              "device type.");
}

// A user with a 28C16: open a file, write part of it to a window, read, verify, erase.
TEST(QuillonOnTheBench, OpenWindowWriteReadVerifyEraseThroughTheMainWindow) {
    shell::QuillonState state;
    FakeMainView view;
    TempFolder folder;
    sim::BenchBoard board;
    auto chip = sim::EepromChip::Make("28C16");
    board.bench.Insert(chip.get());
    shell::QuillonDevice device(state, board.board);
    shell::QuillonMain logic(state, view, {board.bench, board.timer, board.board, &device},
                             shell::SettingsLocation("Q.set", {folder.path()}));
    logic.FormCreate();
    view.items[Ctl::cboType] = AT28C16;
    logic.cboTypeChange();
    view.chosenFile = FIXTURES "/blink.ihx";
    logic.mnuFileOpenClick();
    const shell::Buffer opened = state.DataBuffer;
    for (auto [field, text] : {std::pair{Ctl::edtBufStart, "0000"}, {Ctl::edtBufEnd, "01FF"}, {Ctl::edtE2Start, "0100"}})
        view.texts[field] = text;
    logic.edtBufStartExit();
    logic.edtBufEndExit();
    logic.edtE2StartExit();

    view.labelTexts.clear();
    logic.cmdWriteClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Programming/Verify OK", "WRITE", Box::Information}));
    EXPECT_EQ(view.labelTexts, (std::vector<std::string>{"", "Programming", "01FF", "02FF", "", "Verifying", "01FF", "02FF"}));
    EXPECT_TRUE(std::equal(opened.begin(), opened.begin() + 0x200, chip->State().memory.begin() + 0x100));
    EXPECT_EQ(chip->State().memory[0x0FF], 0xFF);
    EXPECT_EQ(chip->State().memory[0x300], 0xFF);

    logic.cmdReadClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Data Reading Complete", "READ", Box::Information}));
    EXPECT_EQ(state.DataBuffer[0x100], opened[0]);
    view.texts[Ctl::edtE2Start] = "0000";
    view.texts[Ctl::edtBufStart] = "0100";
    view.texts[Ctl::edtBufEnd] = "02FF";
    logic.edtBufStartExit();
    logic.edtBufEndExit();
    logic.edtE2StartExit();
    logic.cmdVerifyClick();
    EXPECT_EQ(view.boxes.back().title, "VERIFY");
    EXPECT_EQ(view.boxes.back().kind, Box::Warning) << "device 0000 holds 0xFF, the buffer's 0x0100 the program";

    logic.cmdEraseClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Erasing OK", "ERASE", Box::Information}));
    logic.cmdBlankChkClick();
    EXPECT_EQ(view.boxes.back(), (ShownBox{"Blank Check O.K", "BLANK CHECK", Box::Information}));
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
    EXPECT_EQ(board.bench.UnclaimedAccesses(), 0u);
}

}  // namespace
}  // namespace test
