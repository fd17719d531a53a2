// SPDX-License-Identifier: GPL-3.0-or-later
// The board self-test on the bench, for both boards: each fault a user can
// meet gives its own report, the supply stays off, and the board ends at rest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "device/BoardSelfTest.h"
#include "device/PortSession.h"
#include "eeprom/EepromEntries.h"
#include "eeprom/EepromSocket.h"
#include "flash/FlashCatalogue.h"
#include "flash/FlashEntries.h"
#include "flash/FlashSocket.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

using device::BoardFinding;

// Remembers whether the socket's supply ever came on.
struct SupplyWatch : sim::SocketObserver {
    // The flag is OR-ed on every line change, so the supply being on at any single moment keeps it
    // set for the rest of the case.
    void LinesChanged(const sim::SocketLines& lines, uint64_t) override { supplyCameOn |= lines.SupplyOn(); }
    void DataSampled(std::optional<uint8_t>, uint64_t) override {}
    bool supplyCameOn = false;
};

// A port in front of the bench that passes everything on, or refuses the
// claim, or flips the read-back line on the third read of every byte, as
// crosstalk on a long cable would.
class PortInFront : public io::PortIo {
public:
    explicit PortInFront(io::PortIo& behind) : behind_(behind) {}
    // A refusal returns the message without reaching the bench, so the bench is never claimed and
    // accesses stays 0; otherwise only the base is passed on.
    std::string Claim(uint16_t base, const std::function<bool()>& = {}) override {
        return refuse ? "No access to the port at 0x378" : behind_.Claim(base);
    }
    void Release() override { behind_.Release(); }
    // The comma operator counts each write before passing it on; PortIn counts reads, so accesses
    // is the total of both.
    void PortOut(uint16_t port, uint16_t value) override { ++accesses, behind_.PortOut(port, value); }
    uint16_t PortIn(uint16_t port) override {
        ++accesses;
        uint16_t value = behind_.PortIn(port);
        // Because && stops early, statusReads only advances on reads of 0x379 while flipStatus is
        // set; of reads numbered 0, 1, 2 and on, those at 2, 10, 18 and so on get bit 7 inverted.
        if (flipStatus && port == 0x379 && statusReads++ % 8 == 2) value ^= 0x80;
        return value;
    }
    bool HasTimerPorts() const override { return behind_.HasTimerPorts(); }
    bool refuse = false;
    bool flipStatus = false;
    int accesses = 0;

private:
    io::PortIo& behind_;
    int statusReads = 0;
};

// One row: a label for the trace, a setup that plants the fault on the bench or on the port in
// front, the finding expected, and a fragment the report text must contain.
struct Case {
    const char* fault;
    std::function<void(sim::Bench&, PortInFront&)> make;
    BoardFinding finding;
    const char* says;
};

const Case kCases[] = {
    {"a board that answers", [](sim::Bench&, PortInFront&) {}, BoardFinding::Answers,
     "The board answers at 0x378: every pattern came back"},
    {"the read-back line stuck at 0", [](sim::Bench& b, PortInFront&) { b.StatusBit7(false); },
     BoardFinding::StatusStuckLow, "(status bit 7, pin 11 of the port) stays at 0 whatever"},
    {"the read-back line stuck at 1", [](sim::Bench& b, PortInFront&) { b.StatusBit7(true); },
     BoardFinding::StatusStuckHigh, "(status bit 7, pin 11 of the port) stays at 1 whatever"},
    {"crosstalk on the read-back line", [](sim::Bench&, PortInFront& p) { p.flipStatus = true; }, BoardFinding::WrongBits,
     "patterns shifted through its bus register come back wrong: bit 5 is wrong."},
    {"data line 4 stuck at 0", [](sim::Bench& b, PortInFront&) { b.StuckDataLine(4, false); }, BoardFinding::WrongBits,
     "driven onto the socket's data lines come back wrong: data line 4 stays at 0."},
    {"data line 6 stuck at 1", [](sim::Bench& b, PortInFront&) { b.StuckDataLine(6, true); },
     BoardFinding::WrongBits, "come back wrong: data line 6 stays at 1."},
    {"no access to the port", [](sim::Bench&, PortInFront& p) { p.refuse = true; }, BoardFinding::NoAccess,
     "No access to the port at 0x378"},
};

// Runs every row against one board program: startUp puts its board in the starting state and
// restOf builds its rest callback; benchAt moves the simulated board, while the self-test always
// probes 0x378.
void RunTable(const char* program, const std::function<void(io::Board&)>& startUp,
              const std::function<std::function<void()>(io::Board&)>& restOf, uint16_t benchAt = 0x378) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(program) + ", " + c.fault);
        sim::BenchBoard b(benchAt);
        PortInFront port(b.bench);
        io::Timer timer(port, b.bench);
        io::Board board(port, timer);
        SupplyWatch supply;
        b.bench.Watch(&supply);
        // The fault is planted before startUp, so the board's start-up already meets it.
        c.make(b.bench, port);
        startUp(board);
        // The session and the self-test are both given this one callback, so both rest the same
        // socket.
        const std::function<void()> rest = restOf(board);
        device::PortSession session(port, timer, board, rest);

        const device::BoardReport report = device::RunBoardSelfTest(session, board, 0x378, rest);
        EXPECT_EQ(report.finding, c.finding) << report.text;
        EXPECT_NE(report.text.find(c.says), std::string::npos) << report.text;
        // Passed is true for Answers alone and false for every fault row.
        EXPECT_EQ(report.Passed(), c.finding == BoardFinding::Answers);
        EXPECT_FALSE(supply.supplyCameOn);
        EXPECT_EQ(b.bench.UnclaimedAccesses(), 0u);
        // With the claim refused, nothing reached the bench, so the rest-state checks below are
        // skipped for this row.
        if (c.finding == BoardFinding::NoAccess) {
            EXPECT_EQ(port.accesses, 0) << "nothing was touched";
            continue;
        }
        // Every other row, fault or not, must end with the data port at 0x15, the low four control
        // bits set and the bus register idle.
        EXPECT_EQ(b.bench.DataPort(), 0x15);
        EXPECT_EQ(b.bench.ControlPort() & 0x0F, 0x0F);
        EXPECT_FALSE(b.bench.Lines().bus) << "the bus register drives nothing";
    }
}

// The socket is held by a shared_ptr captured in the lambda, so it lives as long as any copy of
// the returned callback.
std::function<void()> FlashRest(io::Board& board) {
    auto socket = std::make_shared<flash::FlashSocket>(board);
    return [socket] { flash::BoardIdle(*socket, 1); };
}

std::function<void()> EepromRest(io::Board& board) {
    auto socket = std::make_shared<eeprom::EepromSocket>(board);
    return [socket] { eeprom::BoardIdle(*socket); };
}

TEST(BoardSelfTest, EachFaultHasItsOwnReportAndTheBoardEndsAtRest) {
    RunTable("flash board", flash::StartUpBoard, FlashRest);
    RunTable("EEPROM board", eeprom::StartUpBoard, EepromRest);
}

// Nothing at the address: the bench's board sits at another port, and every
// register of this one reads FF.
TEST(BoardSelfTest, AnAddressWithoutAPortIsToldApart) {
    for (auto* rest : {&FlashRest, &EepromRest}) {
        // The simulated board sits at 0x278 while the probe goes to 0x378, so the self-test must
        // tell an empty address from a broken board.
        sim::BenchBoard b(0x278);
        b.board.PowerFlags = 0x81;
        // restOf is called twice, so the session and the self-test each get a callback with its
        // own socket on the same board.
        device::PortSession session(b.bench, b.timer, b.board, (*rest)(b.board));
        const device::BoardReport report = device::RunBoardSelfTest(session, b.board, 0x378, (*rest)(b.board));
        EXPECT_EQ(report.finding, BoardFinding::NothingAtPort);
        EXPECT_NE(report.text.find("Nothing answers at 0x378: the port's data register does not keep what is written "
                                   "to it (wrote 14, read FF)."),
                  std::string::npos)
            << report.text;
        // Even with nothing at 0x378, the rest still reaches the board, whose data shadow ends at
        // 0x15 as in the table's rows.
        EXPECT_EQ(b.board.DataPortShadow, 0x15) << "the rest was sent all the same";
        EXPECT_FALSE(b.bench.Lines().SupplyOn());
    }
}

// A chip left in the socket is neither powered nor disturbed, and does not
// spoil the test: with its supply off it drives nothing.
template <class Chip>
void ExpectLeftAlone(Chip& chip, const std::function<void(io::Board&)>& startUp,
                     const std::function<std::function<void()>(io::Board&)>& restOf) {
    SCOPED_TRACE(typeid(Chip).name());
    sim::BenchBoard b;
    // The chip is inserted before start-up, so it sees every line change from the first one.
    b.bench.Insert(&chip);
    startUp(b.board);
    const auto rest = restOf(b.board);
    device::PortSession session(b.bench, b.timer, b.board, rest);
    EXPECT_TRUE(device::RunBoardSelfTest(session, b.board, 0x378, rest).Passed());
    // gtest evaluates the streamed message only on failure, so front() is only called when the
    // list is not empty.
    EXPECT_TRUE(chip.Violations().empty()) << chip.Violations().front();
    EXPECT_EQ(b.bench.Contentions(), 0u);
}

TEST(BoardSelfTest, AChipInTheSocketIsLeftAlone) {
    ExpectLeftAlone(*sim::FlashChip::Make("89C52"), flash::StartUpBoard, FlashRest);
    ExpectLeftAlone(*sim::EepromChip::Make("28C256"), eeprom::StartUpBoard, EepromRest);
}

}  // namespace
}  // namespace test
