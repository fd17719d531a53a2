// SPDX-License-Identifier: GPL-3.0-or-later
// A command stopped on request: the routine ends before its next byte or
// its next step that changes the chip, or within 10 ms of a long wait, the
// board at rest, and says where it stopped and what the chip is left as. The
// chip models see nothing they would refuse (but an erase cycle the stop cut
// short), and the chip holds what a real one would: the bytes before the stop,
// nothing after it, and no program bit the stop came before. A stop that
// comes while the command is being brought up keeps it from beginning.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "EepromPartBench.h"
#include "FlashChipBench.h"
#include "TempFolder.h"
#include "device/CommandLock.h"
#include "device/PortSession.h"
#include "eeprom/EepromEntries.h"
#include "eeprom/EepromCatalogue.h"
#include "flash/FlashCatalogue.h"
#include "flash/FlashEntries.h"
#include "io/Timer.h"
#include "io/Unitio.h"
#include "shell/AppState.h"
#include "sim/Bench.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

enum class Run { Write, Erase, Verify, Read, BlankCheck };

// When the stop request arrives. It stays, as a real one does; the routine
// meets it at its next ask.
enum class When {
    Written,   // once the chip holds the command's byte at n - 1: before the changing pass's cycle at n
    Read,      // once the board has read n bytes of the chip
    Verified,  // once the board has read n bytes in the verify pass, after "Verifying"
    Erased,   // once the chip is blank
    LockBit,  // once the chip holds a lock bit
    PowerUp,  // n ms after the supply came on for the k-th time
};

struct Stop {
    When when;
    uint32_t n = 0;
    int k = 1;
};

constexpr uint64_t kMs = 1'000'000;
// A long wait ends within 10 ms of a stop; then the board is rested.
constexpr uint64_t kStopWithin = 11 * kMs;

// Answers "go on" until the request arrives, then "stop" from there on. It
// watches the socket for the supply coming on and the data lines being read,
// and records what the routine began after the request arrived.
class StopRequestAt : public device::NoProgress, public sim::SocketObserver {
public:
    StopRequestAt(const Stop& stop, sim::Bench& bench, std::function<bool()> chipReady)
        : stop_(stop), bench_(bench), chipReady_(std::move(chipReady)) {
        bench.Watch(this);
    }
    ~StopRequestAt() override { bench_.Watch(nullptr); }

    bool StopRequested() const override {
        Look();
        return arrived_.has_value();
    }
    void ShowActivity(std::string_view word) override {
        Look();
        if (arrived_) afterStop_.push_back("\"" + std::string(word) + "\" shown");
        verifying_ = true;
    }
    void LinesChanged(const sim::SocketLines& lines, uint64_t now) override {
        Look();
        if (lines.SupplyOn() && !supplyOn_) {
            supplyOns_.push_back(now);
            if (arrived_) afterStop_.push_back("supply on");
        }
        supplyOn_ = lines.SupplyOn();
        const bool vpp = !(lines.controlPort & 0x02);  // the flash board's programming voltage
        if (vpp && !vpp_ && arrived_) afterStop_.push_back("programming voltage on");
        vpp_ = vpp;
    }
    void DataSampled(std::optional<uint8_t>, uint64_t) override {
        ++reads_;
        if (verifying_) ++verifyReads_;
        Look();
    }
    // When the request arrived; nothing if it never did.
    std::optional<uint64_t> ArrivedAt() const { return arrived_; }
    // What the routine began after it saw the stop, where it should only rest the board.
    const std::vector<std::string>& AfterStop() const { return afterStop_; }

private:
    // Whether the request has arrived by now: looked at on every ask and every
    // change the socket shows, so that what follows it is seen.
    void Look() const {
        if (!arrived_) arrived_ = Arrival();
    }
    std::optional<uint64_t> Arrival() const {
        const uint64_t now = bench_.Now();
        switch (stop_.when) {
            case When::Read: return reads_ >= stop_.n ? std::optional(now) : std::nullopt;
            case When::Verified: return verifyReads_ >= stop_.n ? std::optional(now) : std::nullopt;
            case When::PowerUp: {
                if (supplyOns_.size() < static_cast<size_t>(stop_.k)) return std::nullopt;
                const uint64_t at = supplyOns_[stop_.k - 1] + stop_.n * kMs;
                return now >= at ? std::optional(at) : std::nullopt;
            }
            default: return chipReady_() ? std::optional(now) : std::nullopt;
        }
    }

    Stop stop_;
    sim::Bench& bench_;
    std::function<bool()> chipReady_;
    mutable std::optional<uint64_t> arrived_;
    uint32_t reads_ = 0;
    bool verifying_ = false;
    uint32_t verifyReads_ = 0;
    std::vector<uint64_t> supplyOns_;
    bool supplyOn_ = false;
    bool vpp_ = false;
    std::vector<std::string> afterStop_;
};

uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>((a * 7 + 3) & 0xFF); }

// What the chip holds after the stop.
enum class Left {
    AsItWas,
    PartlyErased,  // each byte as it was, or with bits erased to 1
    Blank,
    Written,        // every byte of the command
    WrittenBefore,  // the command's bytes before `to`, from the window's start; the rest as the family leaves it
};

struct Case {
    const char* chip;
    Run run;
    Stop stop;
    const char* text;
    Left left;
    uint32_t to = 0;            // Left::WrittenBefore
    uint8_t lockBits = 0;       // flash: the lock bits the chip holds afterwards
    const char* recorded = "";  // flash: the one violation the chip model records, as it begins
    uint16_t delay = k10ms;     // EEPROM: the write delay
    uint16_t windowStart = 0;   // EEPROM: buffer and device from here to the end
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.chip << ": " << c.text; }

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

uint8_t WrittenByte(const Case& c, uint32_t a) { return c.run == Run::Erase ? 0xFF : Pattern(a); }

// The chip condition a stop of the case waits for, if it waits for one.
std::function<bool()> ChipReady(const Case& c, const std::vector<uint8_t>& memory, const uint8_t* lockBits) {
    switch (c.stop.when) {
        case When::Written: return [&c, &memory] { return memory[c.stop.n - 1] == WrittenByte(c, c.stop.n - 1); };
        case When::Erased:
            return [&memory] { return std::all_of(memory.begin(), memory.end(), [](uint8_t v) { return v == 0xFF; }); };
        case When::LockBit: return [lockBits] { return *lockBits != 0; };
        default: return [] { return false; };
    }
}

// What a stopped command leaves: nothing begun after the stop, the socket at
// rest (supply off, the data lines released, a flash chip's programming
// voltage off), nothing the chip refused but what the case expects, the buffer
// as it was, the chip as the case says; and a stop in a long wait that ended
// it within 10 ms.
template <class Chip>
void ExpectLeft(const Case& c, const sim::Bench& bench, bool flash, const Chip& chip, const Contents& contents,
                uint8_t (*after)(const Contents&, uint32_t), const StopRequestAt& stop, uint64_t ended) {
    const std::optional<uint64_t> arrived = stop.ArrivedAt();
    ASSERT_TRUE(arrived.has_value()) << c.chip << ": the stop never came";
    EXPECT_EQ(stop.AfterStop(), std::vector<std::string>{}) << c.chip << ": begun after the stop";
    if (c.stop.when == When::PowerUp) {
        EXPECT_LE(ended - *arrived, kStopWithin) << c.chip << ": ended this long after the stop";
    }
    EXPECT_FALSE(bench.Lines().SupplyOn()) << c.chip;
    if (flash) {
        EXPECT_TRUE(bench.Lines().controlPort & 0x02) << c.chip << ": programming voltage off";
    }
    EXPECT_FALSE(bench.Lines().bus.has_value()) << c.chip << ": bus released";
    const std::vector<std::string> violations = chip.Violations();
    if (*c.recorded) {
        ASSERT_EQ(violations.size(), 1u) << c.chip;
        EXPECT_TRUE(violations[0].starts_with(c.recorded)) << c.chip << ": " << violations[0];
    } else {
        EXPECT_EQ(violations, std::vector<std::string>{}) << c.chip;
    }
    EXPECT_EQ(contents.image, contents.imageBefore) << "the buffer is as it was";
    const std::vector<uint8_t>& memory = chip.State().memory;
    for (uint32_t a = 0; a < memory.size(); ++a) {
        const uint8_t was = contents.chipBefore[a];
        switch (c.left) {
            case Left::AsItWas: ASSERT_EQ(memory[a], was) << c.chip << " at " << a; break;
            case Left::PartlyErased: ASSERT_EQ(memory[a] & was, was) << c.chip << " at " << a; break;
            case Left::Blank: ASSERT_EQ(memory[a], 0xFF) << c.chip << " at " << a; break;
            case Left::Written: ASSERT_EQ(memory[a], WrittenByte(c, a)) << c.chip << " at " << a; break;
            case Left::WrittenBefore: {
                const bool written = a >= c.windowStart && a < c.to;
                ASSERT_EQ(memory[a], written ? WrittenByte(c, a) : after(contents, a)) << c.chip << " at " << a;
                break;
            }
        }
    }
}

// One chip of each family, and of the families where they differ all of
// them: a write stopped in its power-up before the erase, in the 89C55WD's
// erase passes, after the erase, while programming, while verifying and at
// its program bits; the commands that only read, stopped at a byte and in
// their power-up.
const Case kFlashCases[] = {
    {"89C52", Run::Write, {When::Written, 0x1A3F},
     "Stopped at 1A3F: the chip is partly written.\nThe program bits chosen were not programmed.",
     Left::WrittenBefore, 0x1A3F},
    {"89C2051", Run::Write, {When::Written, 0x123},
     "Stopped at 0123: the chip is partly written.\nThe program bits chosen were not programmed.",
     Left::WrittenBefore, 0x123},
    {"89S53", Run::Write, {When::Written, 0x2FFF},
     "Stopped at 2FFF: the chip is partly written.\nThe program bits chosen were not programmed.",
     Left::WrittenBefore, 0x2FFF},
    {"89C55WD", Run::Write, {When::Written, 0x4000},
     "Stopped at 4000: the chip is partly written.\nThe program bits chosen were not programmed.",
     Left::WrittenBefore, 0x4000},
    {"89C52", Run::Write, {When::Verified, 0x10},
     "Stopped at 0010: the chip is written, but not verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    {"89C2051", Run::Write, {When::Verified, 0x7FF},
     "Stopped at 07FF: the chip is written, but not verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    // In the wait before the verify.
    {"89C52", Run::Write, {When::Written, 0x2000},
     "Stopped at 0000: the chip is written, but not verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    // After the verify, before the program bits' power-up.
    {"89C52", Run::Write, {When::Verified, 0x2000},
     "Stopped after the verify: the chip is written and verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    // In the power-up before the erase.
    {"89C52", Run::Write, {When::PowerUp, 241},
     "Stopped before the chip was changed: it is as it was.\nThe program bits chosen were not programmed.",
     Left::AsItWas},
    {"89C2051", Run::Write, {When::PowerUp, 241},
     "Stopped before the chip was changed: it is as it was.\nThe program bits chosen were not programmed.",
     Left::AsItWas},
    {"89S53", Run::Write, {When::PowerUp, 241},
     "Stopped before the chip was changed: it is as it was.\nThe program bits chosen were not programmed.",
     Left::AsItWas},
    {"89C55WD", Run::Write, {When::PowerUp, 241},
     "Stopped before the chip was changed: it is as it was.\nThe program bits chosen were not programmed.",
     Left::AsItWas},
    // After the erase, before the first byte.
    {"89C52", Run::Write, {When::Erased},
     "Stopped after the erase: the chip is blank.\nThe program bits chosen were not programmed.",
     Left::Blank},
    {"89S53", Run::Write, {When::Erased},
     "Stopped after the erase: the chip is blank.\nThe program bits chosen were not programmed.",
     Left::Blank},
    // The 89C55WD's erase: each pass powers up, pulses, waits 150 ms, rests
    // and pauses 500 ms. A cut erase cycle is one the chip did not finish.
    {"89C55WD", Run::Write, {When::PowerUp, 600, 1},
     "Stopped during the erase: the chip is partly erased.\nThe program bits chosen were not programmed.",
     Left::PartlyErased, 0, 0, "erase cycle cut short"},
    {"89C55WD", Run::Write, {When::PowerUp, 900, 1},
     "Stopped during the erase: the chip is partly erased.\nThe program bits chosen were not programmed.",
     Left::PartlyErased},
    {"89C55WD", Run::Write, {When::PowerUp, 241, 2},
     "Stopped during the erase: the chip is partly erased.\nThe program bits chosen were not programmed.",
     Left::PartlyErased},
    {"89C55WD", Run::Write, {When::PowerUp, 600, 2},
     "Stopped during the erase: the chip is partly erased.\nThe program bits chosen were not programmed.",
     Left::PartlyErased, 0, 0, "erase cycle cut short"},
    {"89C55WD", Run::Write, {When::PowerUp, 900, 2},
     "Stopped after the erase: the chip is blank.\nThe program bits chosen were not programmed.",
     Left::Blank},
    {"89C55WD", Run::Write, {When::PowerUp, 241, 3},
     "Stopped after the erase: the chip is blank.\nThe program bits chosen were not programmed.",
     Left::Blank},
    // In the program bits' power-up, and between their pulses.
    {"89C52", Run::Write, {When::PowerUp, 241, 2},
     "Stopped after the verify: the chip is written and verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    {"89C2051", Run::Write, {When::PowerUp, 241, 2},
     "Stopped after the verify: the chip is written and verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    {"89S53", Run::Write, {When::PowerUp, 241, 2},
     "Stopped after the verify: the chip is written and verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    {"89C55WD", Run::Write, {When::PowerUp, 241, 4},
     "Stopped after the verify: the chip is written and verified.\nThe program bits chosen were not programmed.",
     Left::Written},
    {"89C52", Run::Write, {When::LockBit},
     "Stopped after the verify: the chip is written and verified.\nOnly Lock Bit-1 was programmed before the stop.",
     Left::Written, 0, 0x01},
    {"89C55WD", Run::Write, {When::LockBit},
     "Stopped after the verify: the chip is written and verified.\nOnly Lock Bit-1 was programmed before the stop.",
     Left::Written, 0, 0x01},
    {"89S53", Run::Write, {When::LockBit},
     "Stopped after the verify: the chip is written and verified.\n"
     "Only Lock Bit-1 and Lock Bit-2 were programmed before the stop.",
     Left::Written, 0, 0x03},
    {"89S53", Run::Verify, {When::Read, 0x200}, "Stopped at 0200: the verify did not finish; the chip is as it was.",
     Left::AsItWas},
    {"89C55WD", Run::BlankCheck, {When::PowerUp, 241},
     "Stopped at 0000: the blank check did not finish; the chip is as it was.",
     Left::AsItWas},
    {"89C52", Run::Read, {When::Read, 0x100}, "Stopped at 0100: the read did not finish; the buffer is as it was.",
     Left::AsItWas},
    {"89C2051", Run::Read, {When::Read, 0x7FF}, "Stopped at 07FF: the read did not finish; the buffer is as it was.",
     Left::AsItWas},
    // The erase alone: nothing erased when the stop comes before the pulse.
    {"89C52", Run::Erase, {When::PowerUp, 241}, "Stopped before the chip was changed: it is as it was.",
     Left::AsItWas},
    {"89C2051", Run::Erase, {When::PowerUp, 241}, "Stopped before the chip was changed: it is as it was.",
     Left::AsItWas},
    {"89C55WD", Run::Erase, {When::PowerUp, 241}, "Stopped before the chip was changed: it is as it was.",
     Left::AsItWas},
};

class FlashStop : public testing::TestWithParam<Case> {};

TEST_P(FlashStop, EndsBeforeTheNextStepWithTheBoardAtRest) {
    const Case& c = GetParam();
    uint16_t type = 0;
    while (flash::FindDevice(type)->chip != std::string_view(c.chip)) ++type;
    ChipBench k(type);
    flash::FlashSocket& socket = k.socket;
    sim::FlashChip* chip = k.chip.get();
    sim::BenchBoard& b = k.b;

    Contents contents(chip->State().memory, c.run, chip->Size());
    StopRequestAt stop(c.stop, b.bench, ChipReady(c, chip->State().memory, &chip->State().lockBits));
    const flash::Request request{type, contents.image, stop, flash::kLockBit1 | flash::kLockBit2};
    std::string text;
    switch (c.run) {
        case Run::Write: text = flash::WriteDevice(socket, request); break;
        case Run::Verify: text = flash::VerifyDevice(socket, request); break;
        case Run::Read: text = flash::ReadDevice(socket, request); break;
        case Run::BlankCheck: text = flash::BlankCheckDevice(socket, request); break;
        case Run::Erase: text = flash::EraseDevice(socket, request); break;
    }
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(chip->State().lockBits, c.lockBits) << "no lock bit after the stop";
    // A write erases the chip first: nothing is left after the stop.
    const auto erased = [](const Contents&, uint32_t) -> uint8_t { return 0xFF; };
    ExpectLeft(c, b.bench, true, *chip, contents, erased, stop, b.bench.Now());
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FlashStop, testing::ValuesIn(kFlashCases));

const Case kEepromCases[] = {
    {"28C64", Run::Write, {When::Written, 0x40}, "Stopped at 0040: the chip is partly written.",
     Left::WrittenBefore, 0x40},
    {"28C16", Run::Write, {When::Verified, 0x7FF}, "Stopped at 07FF: the chip is written, but not verified.",
     Left::Written},
    // The 28C256 writes a page per cycle with every delay: the stop comes before the next page.
    {"28C256", Run::Erase, {When::Written, 0x3}, "Stopped at 0040: the chip is partly erased.",
     Left::WrittenBefore, 0x40},
    {"28C16", Run::Erase, {When::Verified, 1}, "Stopped at 0001: the chip is erased, but not verified.", Left::Written},
    {"28C64", Run::Write, {When::PowerUp, 241}, "Stopped before the chip was changed: it is as it was.", Left::AsItWas},
    {"28C256", Run::Erase, {When::PowerUp, 241}, "Stopped before the chip was changed: it is as it was.",
     Left::AsItWas},
    // Under Auto the 28C256 writes a page per cycle: the stop comes before a page.
    {"28C256", Run::Write, {When::Written, 0x80}, "Stopped at 0080: the chip is partly written.",
     Left::WrittenBefore, 0x80, 0, "", kAuto},
    // The 29C256's first sector is read back, for the bytes below the window,
    // when the stop comes: that sector is loaded whole all the same.
    {"29C256", Run::Write, {When::Read, 10}, "Stopped at 0040: the chip is partly written.",
     Left::WrittenBefore, 0x40, 0, "", k10ms, 0x20},
    {"2864", Run::Read, {When::Read, 0x1FFF}, "Stopped at 1FFF: the read did not finish; the buffer is as it was.",
     Left::AsItWas},
    {"28C17", Run::Verify, {When::Read, 0x10}, "Stopped at 0010: the verify did not finish; the chip is as it was.",
     Left::AsItWas},
    {"29C256", Run::BlankCheck, {When::Read, 0x7FFF},
     "Stopped at 7FFF: the blank check did not finish; the chip is as it was.",
     Left::AsItWas},
};

class EepromStop : public testing::TestWithParam<Case> {};

TEST_P(EepromStop, EndsBeforeTheNextStepWithTheBoardAtRest) {
    const Case& c = GetParam();
    uint16_t type = 0;
    while (eeprom::FindDevice(type)->chip != std::string_view(c.chip)) ++type;
    PartBench p(type);
    eeprom::EepromSocket& socket = p.socket;
    sim::EepromChip* chip = p.chip.get();
    sim::BenchBoard& b = p.b;

    Contents contents(chip->State().memory, c.run, chip->Size());
    StopRequestAt stop(c.stop, b.bench, ChipReady(c, chip->State().memory, nullptr));
    const uint16_t end = static_cast<uint16_t>(chip->Size() - 1);
    const eeprom::Request request{type, contents.image, stop, {c.windowStart, end, c.windowStart}, c.delay};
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
    const auto asItWas = [](const Contents& was, uint32_t a) { return was.chipBefore[a]; };
    ExpectLeft(c, b.bench, false, *chip, contents, asItWas, stop, b.bench.Now());
}

INSTANTIATE_TEST_SUITE_P(Schemes, EepromStop, testing::ValuesIn(kEepromCases));

// ---- A stop while the command is being brought up

// Where the stop arrives: before the session runs, as it asks for the port's
// lock (held by another program), while it waits for a port another program
// holds, as the port is claimed, and while the board is being rested.
enum class Arrives { BeforeTheRun, AtTheBusyLock, WhileThePortIsBusy, AsThePortIsClaimed, DuringTheRest };

// The bench's port, with a lock as a real port has; the stop arrives where
// the case says.
struct BringUpPort : sim::Bench {
    Arrives arrives;
    device::StopRequest& stop;
    std::string lockPath;
    int held = 0;  // claims not yet released

    BringUpPort(Arrives a, device::StopRequest& s, std::string path) : arrives(a), stop(s), lockPath(std::move(path)) {}
    std::string LockPath(uint16_t) const override {
        if (arrives == Arrives::AtTheBusyLock) stop.Request();
        return lockPath;
    }
    std::string Claim(uint16_t portBase, const std::function<bool()>& stopped) override {
        if (arrives == Arrives::WhileThePortIsBusy) {
            stop.Request();
            if (stopped && stopped()) return "Another program holds the port.";  // gave up waiting
        }
        std::string refused = sim::Bench::Claim(portBase, stopped);
        if (refused.empty()) ++held;
        if (arrives == Arrives::AsThePortIsClaimed) stop.Request();
        return refused;
    }
    void Release() override {
        --held;
        sim::Bench::Release();
    }
};

struct BringUpCase {
    const char* what;
    Arrives arrives;
    int rests;  // the rest a claimed port gets, stop or not
};

void PrintTo(const BringUpCase& c, std::ostream* os) { *os << c.what; }

class StopInTheBringUp : public testing::TestWithParam<BringUpCase> {};

// The command never begins: the session says it stopped before the command
// began, with the port released and, where it had claimed it, the board rested.
TEST_P(StopInTheBringUp, TheCommandNeverBegins) {
    const BringUpCase& c = GetParam();
    TempFolder folder;
    device::StopRequest stop;
    BringUpPort port(c.arrives, stop, folder / "port.lock");
    io::Timer timer(port, port);
    io::Board board(port, timer);
    device::CommandLock other;  // another program's command
    if (c.arrives == Arrives::AtTheBusyLock) {
        ASSERT_EQ(other.Take(port.lockPath), "");
    }
    int rests = 0, runs = 0;
    device::PortSession session(port, board, [&] {
        ++rests;
        if (c.arrives == Arrives::DuringTheRest) stop.Request();
    });
    session.StopOn(&stop);
    if (c.arrives == Arrives::BeforeTheRun) stop.Request();

    EXPECT_EQ(session.Run(0x378, [&] { ++runs; }), device::kStoppedBeforeStart);
    EXPECT_EQ(runs, 0) << "the command ran";
    EXPECT_EQ(rests, c.rests);
    EXPECT_EQ(port.held, 0) << "the port is released";
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, StopInTheBringUp,
                         testing::Values(BringUpCase{"BeforeTheRun", Arrives::BeforeTheRun, 0},
                                         BringUpCase{"AtTheBusyLock", Arrives::AtTheBusyLock, 0},
                                         BringUpCase{"WhileThePortIsBusy", Arrives::WhileThePortIsBusy, 0},
                                         BringUpCase{"AsThePortIsClaimed", Arrives::AsThePortIsClaimed, 1},
                                         BringUpCase{"DuringTheRest", Arrives::DuringTheRest, 1}),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace test
