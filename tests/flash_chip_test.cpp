// SPDX-License-Identifier: GPL-3.0-or-later
// The flash chip models, driven through the board as a device routine drives
// them: what each family programs, reads, erases and locks, and what it
// refuses and records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ContentionAside.h"
#include "sim/BenchBoard.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

using sim::FlashChip;
using Delay = void (io::Timer::*)();

// The four families the helpers below branch on: each differs in mode bytes, pulse and wait
// lengths, address handling and, for TwentyPin, in counting addresses and mirroring data.
enum class Kind { Standard, TwentyPin, Isp, Wd };

// One catalogue chip: the name FlashChip::Make takes, its family, and the memory size in bytes
// that a fresh chip must report.
struct ChipCase {
    const char* name;
    Kind kind;
    uint32_t size;
};

// Every name Make accepts, so the per-chip loops cover the whole catalogue; sizes are byte counts,
// e.g. 0x5000 is 20 KiB for the 89C55 and 89C55WD.
constexpr ChipCase kChips[] = {
    {"89C51", Kind::Standard, 0x1000}, {"89C52", Kind::Standard, 0x2000},     {"89C55", Kind::Standard, 0x5000},
    {"89C1051", Kind::TwentyPin, 0x400}, {"89C1051U", Kind::TwentyPin, 0x400}, {"89C2051", Kind::TwentyPin, 0x800},
    {"89C4051", Kind::TwentyPin, 0x1000}, {"89S53", Kind::Isp, 0x3000},      {"89S8252", Kind::Isp, 0x2800},
    {"89C55WD", Kind::Wd, 0x5000},      {"89C51RC", Kind::Wd, 0x8000},
};

// Looks the name up in kChips by exact string comparison; callers pass only names listed there.
const ChipCase& Chip(std::string_view name) {
    return *std::find_if(std::begin(kChips), std::end(kChips), [&](const ChipCase& c) { return c.name == name; });
}

// The control bytes a device routine sends for each mode.
struct Modes {
    // Each is the control byte that Mode() writes to the board's control register to select that
    // operation.
    uint8_t read, write, erase, signature;
    uint8_t lockBit[3];  // one mode per lock bit (not the ISP family)
};

// The Standard and Isp families share one set; Wd differs from it in its read and signature bytes
// only. TwentyPin has just two lock-bit modes, so its third entry is 0, and ProgramLocks must not
// ask for bit 2 on it.
Modes ModesOf(Kind kind) {
    switch (kind) {
        case Kind::Standard:
        // Cases below share these bytes by falling through.
        case Kind::Isp: return {0x64, 0x6C, 0x14, 0x04, {0x7C, 0x1C, 0x34}};
        case Kind::Wd: return {0x60, 0x6C, 0x14, 0x00, {0x7C, 0x1C, 0x34}};
        case Kind::TwentyPin: return {0x14, 0x1C, 0x02, 0x00, {0x1E, 0x0A, 0}};
    }
    // Reached only by a value outside the enum; every mode byte is then zero.
    return {};
}

// Modes and read-back bytes used only for the Isp family's lock byte and serial fuse, outside the
// per-family Modes table.
constexpr uint8_t kIspLockByteMode = 0x34, kIspFuseMode = 0x4C, kIspReadLocks = 0x1C, kIspReadFuse = 0x5C;
// Mode that reads the Wd family's lock bits back; see IspAndWdFamiliesReadTheirLockBitsBack for
// the values it yields.
constexpr uint8_t kWdReadLocks = 0x38;

// Reverses the bit order of a byte, because the 20-pin chips see the bus lines in the opposite
// order. Example: 0x12 (00010010) becomes 0x48 (01001000), and 0x01 becomes 0x80. Applying it
// twice gives the byte back.
uint8_t Mirror(uint8_t v) {
    uint8_t r = 0;
    // Bit n of the input sets bit 7-n of the result.
    for (int bit = 0; bit < 8; ++bit)
        if (v & (1 << bit)) r |= static_cast<uint8_t>(0x80 >> bit);
    return r;
}

// True when any text contains part as a substring, so tests can match the fixed start of a message
// whose end carries measured times.
bool Has(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Puts each text on its own indented line, for appending to failure messages.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += "\n  " + t;
    return all;
}

// Passes each port access on to the bench and tells the chip of every socket
// line that changed. The bench tells it only of the pulse, voltage and bus
// lines, not of what its latches take (address and control registers); once it
// does, the calls made here repeat the bench's, which the chip ignores.
class LineWatch : public io::PortIo {
public:
    // Until Watch is called, accesses only pass through and no chip is told anything.
    explicit LineWatch(sim::Bench& bench) : bench_(bench) {}
    // Takes the bench's current lines as the baseline, so the first PortOut only reports a change
    // made after this call.
    void Watch(sim::SocketChip* chip) {
        chip_ = chip;
        seen_ = bench_.Lines();
    }
    // The predicate argument is accepted to match PortIo but is not passed on to the bench.
    std::string Claim(uint16_t portBase, const std::function<bool()>& = {}) override { return bench_.Claim(portBase); }
    void Release() override { bench_.Release(); }
    // The bench acts first, so Lines() already reflects this access when it is compared with the
    // last lines reported.
    void PortOut(uint16_t port, uint16_t value) override {
        bench_.PortOut(port, value);
        // Reports only a real change, stamped with the bench's current time; an access that leaves
        // every line as it was sends nothing.
        if (chip_ && !(bench_.Lines() == seen_)) {
            seen_ = bench_.Lines();
            chip_->LinesChanged(seen_, bench_.Now());
        }
    }
    // Reads change no socket line, so the chip is not told of them.
    uint16_t PortIn(uint16_t port) override { return bench_.PortIn(port); }
    bool HasTimerPorts() const override { return bench_.HasTimerPorts(); }

private:
    sim::Bench& bench_;
    // Null until Watch; non-owning, the Socket's unique_ptr owns the chip.
    sim::SocketChip* chip_ = nullptr;
    // The lines last reported to the chip, for detecting the next change.
    sim::SocketLines seen_;
};

// A chip seated in the socket of a board at rest, and the board steps of the routines.
class Socket {
public:
    // Claims the parallel port and initializes the timer, sets PowerFlags with bit 7 (supply off),
    // then brings the board to rest before the chip is inserted, so the chip's first lines are
    // already the rest state. Watching starts only after insertion.
    explicit Socket(const ChipCase& c) : kind(c.kind), modes(ModesOf(c.kind)), name_(c.name), chip(FlashChip::Make(c.name)) {
        // Bench tracing is turned off for every Socket.
        b.bench.Trace(false);
        b.bench.Claim(0x378);
        b.timer.TimerInit();
        board.PowerFlags = 0x81;
        Rest();
        b.bench.Insert(chip.get());
        watch_.Watch(chip.get());
    }
    // Only for names listed in kChips; see Chip.
    explicit Socket(std::string_view name) : Socket(Chip(name)) {}

    const Kind kind;
    const Modes modes;
    std::string name_;
    // Declared before watch_ and board because watch_ binds to b.bench and board to watch_ and
    // b.timer; members are built in declaration order, whatever the access sections.
    sim::BenchBoard b;

private:
    // Every board port write passes through here, so the chip hears of address and control latch
    // changes too.
    LineWatch watch_{b.bench};

public:
    // Declared after watch_, which it writes its ports through.
    io::Board board{watch_, b.timer};
    // Declared last, so it is destroyed first, while the bench it was inserted into still exists.
    std::unique_ptr<FlashChip> chip;

    bool TwentyPin() const { return kind == Kind::TwentyPin; }
    // Calls one of the timer's fixed delays through a member pointer, so steps and test cases can
    // choose a delay as data.
    void Wait(Delay delay) { (b.timer.*delay)(); }

    // ---- Single board steps
    void Rest() {
        // The 20-pin chips rest with bit 0x02 of the high address set, which holds their reset
        // (see AssertReset); 40-pin chips rest with both address bytes at zero.
        board.AddressLow = 0;
        board.AddressHigh = TwentyPin() ? 2 : 0;
        board.ControlByte = 0;
        board.SetControlBit1();
        board.SendAddressLow();
        board.SendAddressHigh();
        board.SendControlByte();
        board.SetControlBit0();
        board.SetControlBit2();
        board.ReleaseBus();
        // Resting always ends with the supply switched off.
        PowerOff();
    }
    // The bus is released before the supply comes up. Supply is bit 7 of PowerFlags, clear meaning
    // on, and goes out with the control byte. The 100 µs wait comes before control bit 0 is
    // cleared.
    void PowerOn() {
        board.ReleaseBus();
        board.PowerFlags &= ~0x80;
        board.SendControlByte();
        Wait(&io::Timer::Delay100us);
        board.ClearControlBit0();
    }
    // Sets bit 7 of PowerFlags again and sends it, which switches the supply off without touching
    // the other lines.
    void PowerOff() {
        board.PowerFlags |= 0x80;
        board.SendControlByte();
    }
    // Selects an operation by sending a byte from Modes, or one of the Isp and Wd constants.
    void Mode(uint8_t controlByte) {
        board.ControlByte = controlByte;
        board.SendControlByte();
    }
    // Clears bit 0x02 of the control port and writes the port directly, with no settling wait; the
    // set-up and hold test relies on this to violate the voltage's set-up time.
    void VppOnAtOnce() {
        board.ControlPortShadow &= ~0x02;
        board.Port().PortOut(board.PortBase + 2, board.ControlPortShadow);
    }
    // The 100 µs wait gives the programming voltage set-up time before any pulse that follows.
    void VppOn() {
        VppOnAtOnce();
        Wait(&io::Timer::Delay100us);
    }
    void VppOff() { board.SetControlBit1(); }
    // The high address byte is bent per chip. The 89C51 always sends bit 0x10 (A12), which that
    // chip ignores. On the Wd family, A14 (bit 0x40) moves to bit 0x80: address 0x4123 gives high
    // 0x41, then (0x41|0x80)&0xBF = 0x81.
    void Present(uint32_t address) {
        uint16_t high = static_cast<uint16_t>(address >> 8);
        if (name_ == "89C51") high |= 0x10;
        if (kind == Kind::Wd && (high & 0x40)) high = (high | 0x80) & 0xBF;  // A14 on its own line
        board.AddressLow = address & 0xFF;
        board.AddressHigh = high;
        board.SendAddressLow();
        board.SendAddressHigh();
    }
    // The caller always passes the byte as the chip should store it; on 20-pin chips it is
    // mirrored on its way to the bus, so 0x80 goes out as 0x01.
    void Data(uint8_t chipByte) {
        board.DataByte = TwentyPin() ? Mirror(chipByte) : chipByte;
        board.ShiftOutData();
    }
    // Mirrors the bus byte back on 20-pin chips, so the result is in the chip's own bit order.
    uint8_t ReadData() {
        board.ReadDataByte();
        return TwentyPin() ? Mirror(static_cast<uint8_t>(board.DataByte)) : static_cast<uint8_t>(board.DataByte);
    }
    // Width is the timer delay between setting and clearing control bit 0, plus the port accesses
    // around it.
    void Pulse(Delay width) {
        board.SetControlBit0();
        Wait(width);
        board.ClearControlBit0();
    }
    // The Wd family's write pulse is the board's shortest, a single port access (1 µs); other
    // families hold it for 12 µs.
    void ProgramPulse() { kind == Kind::Wd ? board.PulseControlBit0() : Pulse(&io::Timer::Delay12us); }
    // Time for the chip's write cycle to finish before the next pulse: 100 µs for Wd, 2 ms for the
    // rest. A shorter wait loses the next byte (see
    // APulseDuringTheWriteCycleIsLostAndReadsPollTheData).
    void WriteWait() { Wait(kind == Kind::Wd ? &io::Timer::Delay100us : &io::Timer::Delay2ms); }

    // 20-pin counter.
    void HighAddress(uint16_t set, uint16_t clear) {
        // Sets before clearing, so a bit present in both set and clear ends up cleared.
        board.AddressHigh = (board.AddressHigh | set) & ~clear;
        board.SendAddressHigh();
    }
    // Bit 0x02 of the high address byte holds the 20-pin chip's counter in reset.
    void AssertReset() { HighAddress(0x02, 0); }
    // Clearing the bit releases reset, and the chip's counter restarts at 0; position_ follows it
    // so Go knows where the counter stands.
    void ReleaseReset() {
        HighAddress(0, 0x02);
        position_ = 0;
    }
    // One clock on bit 0x01 of the high address (XTAL1): a rise then a fall, which steps the
    // chip's counter by one.
    void Advance() {
        HighAddress(0x01, 0);
        HighAddress(0, 0x01);
        ++position_;
    }
    // A 20-pin chip has no address lines, so the counter is clocked up to the address. It cannot
    // step back: an address below position_ sends nothing and leaves the counter where it is.
    // Hence addresses must ascend between resets.
    void Go(uint32_t address) {
        if (!TwentyPin()) return Present(address);
        while (position_ < address) Advance();
    }

    // ---- Routine pieces
    void Begin(bool vpp) {
        // Reset is held and XTAL1 kept low while the supply comes up, since the chip reports the
        // supply rising with RST or XTAL1 high. Releasing reset afterwards puts the counter at 0.
        if (TwentyPin()) {
            AssertReset();
            HighAddress(0, 0x01);
            PowerOn();
            ReleaseReset();
        } else {
            PowerOn();
        }
        // The Isp family gets the programming voltage even for reads, because without it the chip
        // does not drive its data lines.
        if (vpp || kind == Kind::Isp) VppOn();
    }
    // The 12 µs lets the last access settle before the board goes back to rest and the supply goes
    // off.
    void End() {
        Wait(&io::Timer::Delay12us);
        Rest();
    }
    // Programs each byte (ascending addresses on a 20-pin chip), with the family's waits.
    void WriteBytes(const std::vector<std::pair<uint32_t, uint8_t>>& bytes) {
        Begin(true);
        Mode(modes.write);
        for (const auto& [address, value] : bytes) {
            Go(address);
            Data(value);
            Wait(&io::Timer::Delay12us);
            ProgramPulse();
            WriteWait();
        }
        End();
    }
    // Reads in `mode`; a 40-pin chip's address goes out with P2.7 high, so that
    // its outputs do not fight the bus register for the address latch.
    std::vector<uint8_t> ReadBytes(const std::vector<uint32_t>& addresses, uint8_t mode) {
        // Bit 0x08 of the mode byte is the P2.7 line the comment above speaks of.
        const uint8_t quiet = TwentyPin() ? mode : mode | 0x08;
        Begin(false);
        Mode(quiet);
        std::vector<uint8_t> read;
        for (uint32_t address : addresses) {
            Go(address);
            Wait(&io::Timer::Delay12us);
            // The read mode is switched in only around the data read, then switched back before
            // the next address goes out.
            if (quiet != mode) Mode(mode);
            read.push_back(ReadData());
            if (quiet != mode) Mode(quiet);
        }
        End();
        return read;
    }
    // Single-byte read in the family's code read mode.
    uint8_t ReadAt(uint32_t address) { return ReadBytes({address}, modes.read)[0]; }
    // Single-byte read at address 0 in any mode, such as the lock-bit or fuse read modes.
    uint8_t ReadInMode(uint8_t mode) { return ReadBytes({0}, mode)[0]; }
    // The Wd family erases only after two full passes, each 15 × 10 ms long, with the supply
    // switched off and on between them; Rest and PowerOn give that cycle.
    void EraseTwoPasses() {
        for (int pass = 0; pass < 2; ++pass) {
            PowerOn();
            ErasePass(15);
            Rest();
        }
    }
    // The erase pulse is the board's shortest, one port access (1 µs), and the cycle runs until
    // the programming voltage goes off. tenMs sets how long that is, in 10 ms steps; 14 falls
    // short of the chip's required length.
    void ErasePass(int tenMs) {  // WD family
        Mode(modes.erase);
        VppOn();
        Wait(&io::Timer::Delay12us);
        board.PulseControlBit0();
        for (int i = 0; i < tenMs; ++i) Wait(&io::Timer::Delay10ms);
        VppOff();
    }
    // Non-Wd families erase with one pulse of the given width. The 10 ms default is accepted,
    // while 2 ms is refused and leaves memory and lock bits as they were.
    void Erase(Delay width = &io::Timer::Delay10ms) {
        if (kind == Kind::Wd) return EraseTwoPasses();
        Begin(true);
        Mode(modes.erase);
        Wait(&io::Timer::Delay12us);
        Pulse(width);
        End();
    }
    // bits holds lock bits 1 to 3 as bits 0 to 2. The Isp family takes them all at once as one
    // lock-byte write; the others take one mode and pulse per set bit.
    void ProgramLocks(uint8_t bits, Delay width = &io::Timer::Delay12us) {
        Begin(true);
        if (kind == Kind::Isp) {
            // Lock bit 1 goes to data bit 7, bit 2 to bit 6, bit 3 to bit 5, then the byte is
            // inverted, so a programmed bit is sent as 0. Example: bits 0x01 gives 0x80, sent as
            // 0x7F.
            Data(static_cast<uint8_t>(~((bits & 1) << 7 | (bits & 2) << 5 | (bits & 4) << 3)));
            Mode(kIspLockByteMode);
            Wait(&io::Timer::Delay12us);
            Pulse(width);
            Wait(&io::Timer::Delay2ms);
        } else {
            for (int i = 0; i < 3; ++i) {
                if (!(bits & (1 << i))) continue;
                Mode(modes.lockBit[i]);
                Wait(&io::Timer::Delay12us);
                // The Wd family always gets its own 100 µs lock pulse, whatever width is asked
                // for.
                Pulse(kind == Kind::Wd ? &io::Timer::Delay100us : width);
                Wait(&io::Timer::Delay2ms);
            }
        }
        End();
    }
    // The Isp family's serial fuse: data 0xFE enables it and 0xFF disables it, programmed with a
    // 10 ms pulse.
    void ProgramFuse(bool enable) {
        Begin(true);
        Data(enable ? 0xFE : 0xFF);
        Mode(kIspFuseMode);
        Wait(&io::Timer::Delay12us);
        Pulse(&io::Timer::Delay10ms);
        End();
    }

    std::vector<std::string> Violations() const { return chip->Violations(); }
    // The chip's warnings with the contention ones filtered out by WarningsBesidesContention.
    std::vector<std::string> Warnings() const { return WarningsBesidesContention(*chip); }

private:
    // Where the 20-pin counter should stand, as Go and Advance track it; reset to 0 by
    // ReleaseReset only.
    uint32_t position_ = 0;
};

// Each catalogue name yields a fresh, unpowered chip with no events. Names outside the catalogue,
// including other case, a prefix, a trailing space or the empty string, yield null.
TEST(FlashChip, MakesTheElevenCatalogueChipsFreshAndNothingElse) {
    for (const ChipCase& c : kChips) {
        const std::unique_ptr<FlashChip> chip = FlashChip::Make(c.name);
        ASSERT_TRUE(chip) << c.name;
        EXPECT_EQ(chip->Name(), c.name);
        EXPECT_EQ(chip->Size(), c.size) << c.name;
        // A fresh state is every byte 0xFF, no lock bits, and the serial fuse enabled.
        EXPECT_EQ(chip->State(), (sim::FlashChipState{std::vector<uint8_t>(c.size, 0xFF), 0, true})) << c.name;
        EXPECT_FALSE(chip->Powered()) << c.name;
        EXPECT_TRUE(chip->Events().empty()) << c.name;
    }
    for (const char* other : {"", "89C53", "89c51", "AT89C51", "28C256", "89C51 "}) EXPECT_FALSE(FlashChip::Make(other)) << other;
}

// Reads each chip's signature bytes in its signature mode. Then, in the code read mode, the first
// signature address reads 0xFF, the erased code byte, so the two modes are told apart.
TEST(FlashChip, ReadsTheSignatureOfEveryChip) {
    struct Case {
        const char* name;
        std::vector<uint32_t> addresses;  // the last one is no signature address
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"89C51", {0x30, 0x31, 0x32, 0x33}, {0x1E, 0x51, 0xFF, 0xFF}},  // sent as 0x1030...: A12 is ignored
        {"89C52", {0x30, 0x31, 0x32, 0x33}, {0x1E, 0x52, 0xFF, 0xFF}},
        {"89C55", {0x30, 0x31, 0x32, 0x4030}, {0x1E, 0x55, 0xFF, 0xFF}},
        {"89C1051", {0, 1, 2}, {0x1E, 0x11, 0xFF}},
        {"89C1051U", {0, 1, 2}, {0x1E, 0x12, 0xFF}},
        {"89C2051", {0, 1, 2}, {0x1E, 0x21, 0xFF}},
        {"89C4051", {0, 1, 2}, {0x1E, 0x41, 0xFF}},
        {"89S53", {0x30, 0x31, 0x32}, {0x1E, 0x53, 0xFF}},
        {"89S8252", {0x30, 0x31, 0x32}, {0x1E, 0x72, 0xFF}},
        {"89C55WD", {0x000, 0x100, 0x200, 0x4000}, {0x1E, 0x55, 0xFF, 0xFF}},
        {"89C51RC", {0x000, 0x100, 0x200, 0x4000}, {0x1E, 0x51, 0x07, 0xFF}},
    };
    // Each case gets its own socket, so one chip's events never reach another's check.
    for (const Case& c : cases) {
        Socket s(c.name);
        EXPECT_EQ(s.ReadBytes(c.addresses, s.modes.signature), c.bytes) << c.name;
        EXPECT_EQ(s.ReadAt(c.addresses[0]), 0xFF) << c.name << ": code, not signature, in the read mode";
        EXPECT_TRUE(NothingBesidesContention(*s.chip)) << c.name << Joined(s.Violations()) << Joined(s.Warnings());
    }
}

// Writes four bytes to every chip and checks both the stored image and what the read mode returns,
// including an untouched byte at 2.
TEST(FlashChip, ProgramsEachByteAtItsAddressOnEveryChip) {
    for (const ChipCase& c : kChips) {
        Socket s(c);
        // top/2+1 sets the highest address line alone; e.g. 89C52: top 0x1FFF, so 0x1000.
        const uint32_t top = c.size - 1;
        // The top address needs every address line the chip has, A14 included.
        const std::vector<std::pair<uint32_t, uint8_t>> bytes = {{0x0000, 0x12}, {0x0001, 0xA5}, {top / 2 + 1, 0x00}, {top, 0x3C}};
        s.WriteBytes(bytes);
        std::vector<uint8_t> image(c.size, 0xFF);
        for (const auto& [address, value] : bytes) image[address] = value;
        EXPECT_EQ(s.chip->State().memory, image) << c.name;
        EXPECT_EQ(s.ReadBytes({0x0000, 0x0001, 0x0002, top / 2 + 1, top}, s.modes.read),
                  (std::vector<uint8_t>{0x12, 0xA5, 0xFF, 0x00, 0x3C}))
            << c.name;
        EXPECT_TRUE(NothingBesidesContention(*s.chip)) << c.name << Joined(s.Violations()) << Joined(s.Warnings());
    }
}

// Programming ANDs the new byte into the old one. Example: 0xF0 then 0x3C leaves 0xF0 & 0x3C =
// 0x30. Only an erase brings cells back to 0xFF so the full byte can be written.
TEST(FlashChip, CellsOnlyGoFromOneToZeroUntilTheChipIsErased) {
    for (const char* name : {"89C52", "89C2051", "89S8252", "89C51RC"}) {
        Socket s(name);
        s.WriteBytes({{0x0002, 0xF0}});
        s.WriteBytes({{0x0002, 0x3C}});
        EXPECT_EQ(s.ReadAt(0x0002), 0x30) << name << ": old AND new";
        s.Erase();
        EXPECT_EQ(s.chip->State().memory, std::vector<uint8_t>(s.chip->Size(), 0xFF)) << name;
        s.WriteBytes({{0x0002, 0x3C}});
        EXPECT_EQ(s.ReadAt(0x0002), 0x3C) << name;
        EXPECT_TRUE(s.Violations().empty()) << name << Joined(s.Violations());
    }
}

// The state is set directly before the erase. A long enough pulse clears memory and lock bits; a 2
// ms pulse changes nothing and is refused. Neither touches the serial fuse.
TEST(FlashChip, ChipEraseNeedsItsLongPulseAndClearsTheLockBits) {
    struct Case {
        const char* name;
        Delay width;
        bool erased;
        const char* violation;
    };
    const Case cases[] = {
        {"89C51", &io::Timer::Delay10ms, true, nullptr},
        {"89C4051", &io::Timer::Delay10ms, true, nullptr},
        {"89S53", &io::Timer::Delay10ms, true, nullptr},
        {"89C52", &io::Timer::Delay2ms, false, "erase pulse too short (2.0 ms, at least 10.0 ms)"},
        {"89C2051", &io::Timer::Delay2ms, false, "erase pulse too short (2.0 ms, at least 10.0 ms)"},
        {"89S8252", &io::Timer::Delay2ms, false, "erase pulse too short (2.0 ms, at least 10.0 ms)"},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        s.chip->State().memory[5] = 0x00;
        s.chip->State().lockBits = 0x03;
        s.chip->State().serialFuseEnabled = false;
        s.Erase(c.width);
        EXPECT_EQ(s.chip->State().memory[5], c.erased ? 0xFF : 0x00) << c.name;
        EXPECT_EQ(s.chip->State().lockBits, c.erased ? 0 : 3) << c.name;
        EXPECT_FALSE(s.chip->State().serialFuseEnabled) << c.name << ": erase leaves the fuse";
        if (c.violation)
            EXPECT_EQ(s.Violations(), std::vector<std::string>{c.violation}) << c.name;
        else
            EXPECT_TRUE(s.Violations().empty()) << c.name << Joined(s.Violations());
    }
}

// Each case drives ErasePass by hand from a powered chip, cycling the supply after a pass when
// asked. Memory and lock bits clear only after two full 150 ms passes with a supply cycle between
// them.
TEST(FlashChip, WdFamilyErasesOnlyAfterTwoFullCyclesWithASupplyCycleBetween) {
    struct Pass {
        int tenMs;
        bool supplyCycleAfter;
    };
    struct Case {
        const char* what;
        std::vector<Pass> passes;
        bool erased;
        const char* violation;
    };
    const Case cases[] = {
        {"two passes, supply cycled between", {{15, true}, {15, true}}, true, nullptr},
        {"one pass", {{15, true}}, false, nullptr},
        {"two passes in one power-up", {{15, false}, {15, true}}, false,
         "erase cycle without a supply cycle since the last one: nothing erased"},
        {"second pass cut short", {{15, true}, {10, true}}, false, "erase cycle cut short after 100."},
        {"first pass cut short", {{14, true}, {15, true}}, false, "erase cycle cut short after 140."},
    };
    // Both Wd chips run every case.
    for (const char* name : {"89C55WD", "89C51RC"}) {
        for (const Case& c : cases) {
            Socket s(name);
            s.chip->State().memory[0x4123] = 0x5A;
            s.chip->State().lockBits = 0x07;
            s.PowerOn();
            for (const Pass& pass : c.passes) {
                s.ErasePass(pass.tenMs);
                if (pass.supplyCycleAfter) {
                    s.Rest();
                    s.PowerOn();
                }
            }
            s.Rest();
            EXPECT_EQ(s.chip->State().memory[0x4123], c.erased ? 0xFF : 0x5A) << name << ", " << c.what;
            EXPECT_EQ(s.chip->State().lockBits, c.erased ? 0 : 7) << name << ", " << c.what;
            if (c.violation)
                EXPECT_TRUE(Has(s.Violations(), c.violation)) << name << ", " << c.what << Joined(s.Violations());
            else
                EXPECT_TRUE(s.Violations().empty()) << name << ", " << c.what << Joined(s.Violations());
            // ErasePass's one-access erase pulse draws this warning in every case, whether or not
            // anything is erased.
            EXPECT_TRUE(Has(s.Warnings(), "erase pulse longer than 0.5 µs (1.0 µs)")) << Joined(s.Warnings());
        }
    }
}

// The first byte's write cycle must end before the second pulse, or that pulse is lost. Cycle
// lengths are in ns, so 4'000'000 is 4 ms, longer than the routine's 2 ms wait; for Wd, 2 ms
// outlasts its 100 µs wait.
TEST(FlashChip, APulseDuringTheWriteCycleIsLostAndReadsPollTheData) {
    struct Case {
        const char* name;
        uint64_t writeCycle;  // 0: the datasheet's
        bool waitTheRoutinesTime;
        bool secondProgrammed;
    };
    const Case cases[] = {
        {"89C52", 0, true, true},          {"89C52", 0, false, false},        {"89C52", 4'000'000, true, false},
        {"89S53", 0, false, false},        {"89S53", 4'000'000, true, false}, {"89C55WD", 0, true, true},
        {"89C55WD", 2'000'000, true, false}, {"89C51RC", 2'000'000, true, false},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        // 0 keeps the chip's default cycle length.
        if (c.writeCycle) s.chip->SetWriteCycle(c.writeCycle);
        s.Begin(true);
        s.Mode(s.modes.write);
        s.Present(0x0123);
        s.Data(0x5A);
        s.ProgramPulse();
        if (s.kind != Kind::Wd) {  // a WD byte is written before the board can change the mode
            s.Mode(s.modes.read);
            // While busy, a read returns the byte being written with bit 7 inverted: 0x5A ^ 0x80 =
            // 0xDA.
            EXPECT_EQ(s.ReadData(), 0xDA) << c.name << ": bit 7 complemented while busy";
            s.Mode(s.modes.write);
        }
        c.waitTheRoutinesTime ? s.WriteWait() : s.Wait(&io::Timer::Delay12us);
        s.Present(0x0124);
        s.Data(0x11);
        s.ProgramPulse();
        s.WriteWait();
        // The extra 2 ms lets the second write cycle finish before End switches the supply off.
        s.Wait(&io::Timer::Delay2ms);
        s.End();
        EXPECT_EQ(s.chip->State().memory[0x0123], 0x5A) << c.name;
        EXPECT_EQ(s.chip->State().memory[0x0124], c.secondProgrammed ? 0x11 : 0xFF) << c.name;
        if (c.secondProgrammed)
            EXPECT_TRUE(s.Violations().empty()) << c.name << Joined(s.Violations());
        else
            EXPECT_EQ(s.Violations(), std::vector<std::string>{"write pulse during write cycle at 0x0124"}) << c.name;
    }
}

// Pulses too long are taken but draw a warning. Lock-bit pulses too short are refused. The second
// half sets the lines by hand, in ns, to reach widths below the board's 1 µs.
TEST(FlashChip, PulsesOutsideTheirWidthAreRefusedOrWarnedOf) {
    // Through the board: its shortest pulse is one port access, 1 µs.
    struct Case {
        const char* name;
        Delay width;
        const char* warning;
    };
    const Case cases[] = {
        {"89C52", &io::Timer::Delay2ms, "write pulse longer than 110.0 µs (2.0 ms) at 0x0000"},
        {"89C2051", &io::Timer::Delay2ms, "write pulse longer than 110.0 µs (2.0 ms) at 0x0000"},
        {"89C55WD", &io::Timer::Delay12us, "write pulse longer than 1.0 µs ("},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        s.Begin(true);
        s.Mode(s.modes.write);
        s.Go(0);
        s.Data(0x42);
        s.Wait(&io::Timer::Delay12us);
        s.Pulse(c.width);
        s.WriteWait();
        s.End();
        EXPECT_EQ(s.chip->State().memory[0], 0x42) << c.name;
        EXPECT_TRUE(s.Violations().empty()) << c.name << Joined(s.Violations());
        EXPECT_TRUE(Has(s.Warnings(), c.warning)) << c.name << Joined(s.Warnings());
    }
    // Lock bit 1 takes the family's pulse. A 12 µs pulse for lock bit 2 is refused, so only bit 1
    // is set and that refusal is the one violation.
    Socket wd("89C51RC");
    wd.ProgramLocks(0x01);  // the family's 100 µs pulse
    wd.Begin(true);
    wd.Mode(wd.modes.lockBit[1]);
    wd.Pulse(&io::Timer::Delay12us);
    wd.End();
    EXPECT_EQ(wd.chip->State().lockBits, 0x01);
    EXPECT_EQ(wd.Violations().size(), 1u) << Joined(wd.Violations());
    EXPECT_TRUE(Has(wd.Violations(), "Lock Bit-2 pulse too short (")) << Joined(wd.Violations());

    // Below the board's reach: lines set by hand.
    struct Short {
        const char* name;
        uint64_t width;
        bool programmed;
        const char* violation;
    };
    const Short shorts[] = {
        {"89C52", 500, false, "write pulse too short (0.5 µs, at least 1.0 µs) at 0x0010"},
        {"89C52", 1000, true, nullptr},
        {"89C51RC", 100, false, "write pulse too short (0.1 µs, at least 0.2 µs) at 0x0010"},
        {"89C51RC", 300, true, nullptr},
    };
    for (const Short& c : shorts) {
        const std::unique_ptr<FlashChip> chip = FlashChip::Make(c.name);
        sim::SocketLines lines;
        // The times below are in ns: voltage on 100 µs after set-up, PROG low (0x05) 20 µs later,
        // high again after width.
        lines.controlRegister = 0x6D;  // supply on, write code
        lines.controlPort = 0x06;      // no programming voltage
        lines.addressLow = 0x10;
        lines.bus = 0x42;
        uint64_t t = 1000;
        chip->LinesChanged(lines, t);
        lines.controlPort = 0x04;  // programming voltage on
        chip->LinesChanged(lines, t += 100'000);
        lines.controlPort = 0x05;
        chip->LinesChanged(lines, t += 20'000);
        lines.controlPort = 0x04;
        chip->LinesChanged(lines, t += c.width);
        EXPECT_EQ(chip->State().memory[0x10], c.programmed ? 0x42 : 0xFF) << c.name << " " << c.width;
        if (c.violation)
            EXPECT_EQ(chip->Violations(), std::vector<std::string>{c.violation}) << c.name;
        else
            EXPECT_TRUE(chip->Violations().empty()) << c.name << Joined(chip->Violations());
    }
}

// A 40-pin chip's socket lines set by hand, each change `after` ns after the
// last: supply on in the write mode, PROG high, no programming voltage.
class HandLines {
public:
    // Bit 7 of each is the supply, clear meaning on.
    static constexpr uint8_t kWrite = 0x6D, kRead = 0x65, kErase = 0x15;  // the control register, supply on

    // Starts the chip at 1000 ns with the supply on in the write mode, PROG high and no
    // programming voltage.
    explicit HandLines(FlashChip& chip) : chip_(chip) {
        lines_.controlRegister = kWrite;
        lines_.controlPort = 0x06;
        Apply(1000);
    }
    void Mode(uint8_t controlRegister, uint64_t after = 1000) {
        lines_.controlRegister = controlRegister;
        Apply(after);
    }
    // Keeps the current mode and changes only bit 7, set meaning off.
    void Supply(bool on, uint64_t after = 1000) {
        Mode(on ? lines_.controlRegister & 0x7F : lines_.controlRegister | 0x80, after);
    }
    // Clearing bit 0x02 of the control port puts the programming voltage on.
    void Vpp(bool on, uint64_t after = 1000) { Port(0x02, !on, after); }
    // Setting bit 0x01 of the control port pulls PROG low.
    void Prog(bool low, uint64_t after = 1000) { Port(0x01, low, after); }
    void Address(uint8_t low, uint64_t after = 1000) {
        lines_.addressLow = low;
        Apply(after);
    }
    // nullopt leaves the bus without a value.
    void Data(std::optional<uint8_t> value, uint64_t after = 1000) {
        lines_.bus = value;
        Apply(after);
    }

private:
    void Port(uint8_t bit, bool set, uint64_t after) {
        lines_.controlPort = set ? (lines_.controlPort | bit) : (lines_.controlPort & ~bit);
        Apply(after);
    }
    // now_ accumulates the delays, so each change comes at an absolute time that grows only
    // upward.
    void Apply(uint64_t after) { chip_.LinesChanged(lines_, now_ += after); }

    FlashChip& chip_;
    sim::SocketLines lines_;
    uint64_t now_ = 0;
};

// What must hold still while PROG is low: a change loses the pulse, and nothing is programmed.
TEST(FlashChip, AChangeWhilePROGIsLowLosesThePulse) {
    using H = HandLines;
    struct Case {
        const char* name;
        const char* what;
        // Runs after the voltage's 100 µs set-up, before PROG falls.
        void (*before)(H&);  // with the programming voltage on, before PROG falls
        void (*during)(H&);
        std::vector<std::string> violations;
    };
    // For cases that need no step on one side of the pulse.
    const auto nothing = [](H&) {};
    const Case cases[] = {
        {"89C52", "mode pins", nothing, [](H& h) { h.Mode(H::kRead); }, {"mode pins changed during the write pulse at 0x0010"}},
        {"89C52", "address", nothing, [](H& h) { h.Address(0x11); }, {"address changed during the write pulse at 0x0010"}},
        {"89S53", "data", nothing, [](H& h) { h.Data(0x40); }, {"data changed during the write pulse at 0x0010"}},
        {"89C52", "programming voltage", nothing, [](H& h) { h.Vpp(false); },
         {"programming voltage removed during the write pulse at 0x0010"}},
        {"89S8252", "supply", nothing, [](H& h) { h.Supply(false); },
         {"supply switched off during the write pulse at 0x0010", "supply switched off with the programming voltage applied"}},
        {"89C55WD", "the erase cycle still running",  // it runs until the programming voltage goes
         [](H& h) {
             // An erase pulse of 300 ns starts an erase cycle that the still-applied voltage keeps
             // running, so the following write pulse is refused.
             h.Mode(H::kErase);
             h.Prog(true);
             h.Prog(false, 300);
             h.Mode(H::kWrite);
         },
         nothing, {"write pulse during erase cycle at 0x0010"}},
        {"89C51", "a pulse begun in the read mode", [](H& h) { h.Mode(H::kRead); }, [](H& h) { h.Mode(H::kWrite); },
         {"mode pins changed to a programming mode during a pulse"}},
    };
    // Sequence per case: address 0x10, data 0x42, voltage with 100 µs set-up, PROG low 20 µs
    // later, the case's change, PROG high. Memory must stay erased, with exactly the listed
    // violations in order.
    for (const Case& c : cases) {
        const std::unique_ptr<FlashChip> chip = FlashChip::Make(c.name);
        H h(*chip);
        h.Address(0x10);
        h.Data(0x42);
        h.Vpp(true, 100'000);
        c.before(h);
        h.Prog(true, 20'000);
        c.during(h);
        h.Prog(false);
        EXPECT_EQ(chip->State().memory, std::vector<uint8_t>(chip->Size(), 0xFF)) << c.name << ", " << c.what;
        EXPECT_EQ(chip->Violations(), c.violations) << c.name << ", " << c.what;
    }
}

// Three checks: a pulse with no voltage programs nothing; voltage applied and removed at once
// around the pulse still programs but breaks set-up and hold; the Isp family drives data only
// while the voltage is on.
TEST(FlashChip, ProgrammingNeedsTheProgrammingVoltageAroundThePulse) {
    // No voltage at all: nothing changes, on every family.
    for (const char* name : {"89C52", "89C1051", "89S53", "89C55WD"}) {
        Socket s(name);
        // The 20-pin chip needs Begin for its reset and counter start; Begin(false) adds no
        // voltage.
        s.TwentyPin() ? s.Begin(false) : s.PowerOn();
        s.Mode(s.modes.write);
        s.Go(0x10);
        s.Data(0x00);
        s.ProgramPulse();
        s.WriteWait();
        s.End();
        EXPECT_EQ(s.chip->State().memory[0x10], 0xFF) << name;
        EXPECT_EQ(s.Violations(), std::vector<std::string>{"write pulse without programming voltage at 0x0010"}) << name;
    }
    // Set-up and hold of 10 µs on the Standard and 20-pin families; still programmed.
    for (const char* name : {"89C52", "89C2051"}) {
        Socket s(name);
        s.Begin(false);
        s.Mode(s.modes.write);
        s.Data(0x00);
        // The voltage comes up with no set-up wait and goes off right after the pulse.
        s.VppOnAtOnce();
        s.ProgramPulse();
        s.VppOff();
        s.WriteWait();
        s.End();
        EXPECT_EQ(s.chip->State().memory[0], 0x00) << name;
        const std::vector<std::string> v = s.Violations();
        ASSERT_EQ(v.size(), 2u) << name << Joined(v);
        // Checked by start and end, since the middle carries the measured time.
        EXPECT_TRUE(v[0].starts_with("programming voltage set up only ")) << v[0];
        EXPECT_TRUE(v[0].ends_with(" before the write pulse at 0x0000")) << v[0];
        EXPECT_TRUE(v[1].starts_with("programming voltage removed ")) << v[1];
        EXPECT_TRUE(v[1].ends_with(" after the write pulse at 0x0000")) << v[1];
    }
    // The ISP family reads only with the voltage on; without it the lines float.
    Socket isp("89S8252");
    // After WriteBytes the board rests with the supply off, so the read sequence starts again from
    // power-on.
    isp.WriteBytes({{0x30, 0x00}});
    isp.PowerOn();
    isp.Mode(isp.modes.read);
    isp.Present(0x30);
    EXPECT_EQ(isp.ReadData(), 0xFF);
    isp.VppOn();
    EXPECT_EQ(isp.ReadData(), 0x00);
    isp.End();
    EXPECT_EQ(isp.Violations(), std::vector<std::string>{"read without programming voltage at 0x0030"});
}

// Lock bit 1 refuses programming but leaves verification. Lock bit 2 then hides the code but not
// the signature. An erase clears both, yet the refusal from before the erase remains the one
// violation logged.
TEST(FlashChip, LockBitOneStopsProgrammingAndLockBitTwoHidesTheCode) {
    for (const char* name : {"89C51", "89C1051", "89S53", "89C55WD"}) {
        Socket s(name);
        s.WriteBytes({{0x0003, 0x96}});
        s.ProgramLocks(0x01);
        // Waiting also keeps the sequence the same for every family.
        s.Wait(&io::Timer::Delay10ms);  // the WD family's lock bits need it to take effect
        s.WriteBytes({{0x0004, 0x00}});
        EXPECT_EQ(s.chip->State().memory[4], 0xFF) << name;
        EXPECT_EQ(s.Violations(), std::vector<std::string>{"programming refused: Lock Bit-1 at 0x0004"}) << name;
        EXPECT_EQ(s.ReadAt(0x0003), 0x96) << name << ": still verifiable";

        s.ProgramLocks(0x02);
        s.Wait(&io::Timer::Delay10ms);
        EXPECT_EQ(s.ReadAt(0x0003), sim::kLockedReadPattern) << name;
        // Signature addresses per family: 0 on a 20-pin chip, 0x000 on Wd, 0x030 otherwise.
        EXPECT_EQ(s.ReadBytes({s.TwentyPin() ? 0u : s.kind == Kind::Wd ? 0x000u : 0x030u}, s.modes.signature)[0], 0x1E)
            << name << ": the signature still reads";

        s.Erase();
        EXPECT_EQ(s.chip->State().lockBits, 0) << name;
        s.WriteBytes({{0x0004, 0x00}});
        EXPECT_EQ(s.ReadAt(0x0004), 0x00) << name;
        EXPECT_EQ(s.Violations().size(), 1u) << name << Joined(s.Violations());
    }
}

// Lock bits read back active low. On the Isp family, lock bit 1 shows at bit 2, bit 2 at bit 1 and
// bit 3 at bit 0 (0x07 gives 0xF8). On Wd they show at bits 2 to 4 (0x07 gives 0xE3).
TEST(FlashChip, IspAndWdFamiliesReadTheirLockBitsBack) {
    struct Case {
        const char* name;
        uint8_t bits;
        uint8_t readBack;
    };
    const Case cases[] = {
        {"89S53", 0x00, 0xFF}, {"89S53", 0x01, 0xFB},   {"89S53", 0x02, 0xFD},   {"89S8252", 0x04, 0xFE},
        {"89S8252", 0x07, 0xF8}, {"89C51RC", 0x01, 0xFB}, {"89C51RC", 0x02, 0xF7}, {"89C55WD", 0x04, 0xEF},
        {"89C55WD", 0x07, 0xE3},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        // bits 0 programs nothing, checking the read-back of an unlocked chip.
        if (c.bits) s.ProgramLocks(c.bits);
        s.Wait(&io::Timer::Delay10ms);
        EXPECT_EQ(s.ReadInMode(s.kind == Kind::Isp ? kIspReadLocks : kWdReadLocks), c.readBack) << c.name << " " << int(c.bits);
        EXPECT_EQ(s.chip->State().lockBits, c.bits) << c.name;
        EXPECT_TRUE(s.Violations().empty()) << c.name << Joined(s.Violations());
    }
}

// After the lock-bit-2 pulse, code and lock read-back stay unchanged until 10 ms have passed. The
// address is presented once and only the mode changes between reads.
TEST(FlashChip, WdLockBitsTakeEffectTenMillisecondsAfterTheirPulse) {
    Socket s("89C51RC");
    s.WriteBytes({{0x0000, 0x3C}});
    s.Begin(true);
    s.Mode(s.modes.lockBit[1]);
    s.Pulse(&io::Timer::Delay100us);
    s.Mode(s.modes.read);
    s.Present(0x0000);
    EXPECT_EQ(s.ReadData(), 0x3C);
    s.Mode(kWdReadLocks);
    EXPECT_EQ(s.ReadData(), 0xFF);
    s.Wait(&io::Timer::Delay10ms);
    EXPECT_EQ(s.ReadData(), 0xF7);
    s.Mode(s.modes.read);
    EXPECT_EQ(s.ReadData(), sim::kLockedReadPattern);
    s.End();
    EXPECT_TRUE(s.Violations().empty()) << Joined(s.Violations());
}

// Reads 0xFE with the fuse enabled and 0xFF with it disabled. An erase leaves it disabled, and it
// can be enabled again.
TEST(FlashChip, IspSerialFuseIsWrittenBothWaysAndSurvivesErase) {
    Socket s("89S53");
    EXPECT_EQ(s.ReadInMode(kIspReadFuse), 0xFE) << "enabled from the factory";
    s.ProgramFuse(false);
    EXPECT_EQ(s.ReadInMode(kIspReadFuse), 0xFF);
    s.Erase();
    EXPECT_FALSE(s.chip->State().serialFuseEnabled);
    s.ProgramFuse(true);
    EXPECT_EQ(s.ReadInMode(kIspReadFuse), 0xFE);
    EXPECT_TRUE(s.Violations().empty()) << Joined(s.Violations());
}

// Bytes leave the bus register unmirrored, so the chip stores them reversed: 0x01 becomes 0x80 and
// 0x12 becomes 0x48. The counter then resets, and wraps when used past the top.
TEST(FlashChip, TwentyPinChipsCountTheirAddressAndMirrorTheirData) {
    Socket s("89C1051");
    s.Begin(true);
    s.Mode(s.modes.write);
    for (uint8_t busByte : {0x01, 0x12}) {  // as they leave the bus register, unmirrored
        s.board.DataByte = busByte;
        s.board.ShiftOutData();
        s.ProgramPulse();
        s.WriteWait();
        s.Advance();
    }
    EXPECT_EQ(s.chip->Counter(), 2u);
    EXPECT_EQ(s.chip->State().memory[0], 0x80);
    EXPECT_EQ(s.chip->State().memory[1], 0x48);

    // Pulled low and released, RST starts the counter over.
    s.VppOff();
    s.AssertReset();
    s.ReleaseReset();
    EXPECT_EQ(s.chip->Counter(), 0u);
    s.Mode(s.modes.read);
    s.board.ReadDataByte();
    EXPECT_EQ(s.board.DataByte, 0x01) << "mirrored back onto the bus";
    EXPECT_TRUE(NothingBesidesContention(*s.chip)) << Joined(s.Violations()) << Joined(s.Warnings());

    // Advancing past the top is fine; using the position wraps and warns.
    for (uint32_t i = 0; i < s.chip->Size(); ++i) s.Advance();
    EXPECT_EQ(s.chip->Counter(), 0x400u);
    EXPECT_TRUE(NothingBesidesContention(*s.chip));
    EXPECT_EQ(s.ReadData(), 0x80);
    EXPECT_EQ(s.Warnings(), std::vector<std::string>{"counter past the top: 0x0400 wraps to 0x0000"});

    // Stepping the counter while a byte is still being written.
    s.AssertReset();
    s.ReleaseReset();
    s.VppOn();
    s.Mode(s.modes.write);
    s.Advance();
    s.Data(0x0F);
    s.ProgramPulse();
    s.Advance();
    s.WriteWait();
    s.End();
    EXPECT_EQ(s.chip->State().memory[1], 0x48 & 0x0F);
    EXPECT_EQ(s.Violations(), std::vector<std::string>{"counter advanced during the write cycle at 0x0001"});
}

// Each case runs its steps from rest, then rests again: exactly the listed violations, memory at 0
// still erased, supply off. Last, a chip without supply reads 0xFF yet keeps its data.
TEST(FlashChip, SupplyRules) {
    struct Case {
        const char* name;
        const char* what;
        void (*steps)(Socket&);
        std::vector<std::string> violations;
    };
    const Case cases[] = {
        {"89C52", "voltage before supply",
         [](Socket& s) {
             s.VppOn();
             s.PowerOn();
         },
         {"programming voltage applied with the supply off", "supply came up with the programming voltage applied"}},
        {"89S53", "supply off under the voltage",
         [](Socket& s) {
             s.PowerOn();
             s.VppOn();
             s.PowerOff();
         },
         {"supply switched off with the programming voltage applied"}},
        {"89C2051", "RST high at power-up",
         [](Socket& s) {
             // From rest, with reset held, clearing the reset bit puts RST high before the supply
             // rises.
             s.ReleaseReset();
             s.PowerOn();
         },
         {"supply came up with RST high"}},
        {"89C2051", "XTAL1 high at power-up",
         [](Socket& s) {
             s.HighAddress(0x01, 0);
             s.PowerOn();
         },
         {"supply came up with XTAL1 high"}},
        {"89C51", "pulse without supply",
         [](Socket& s) {
             // From rest the supply is off, so this pulse and the programming that follows reach
             // an unpowered chip.
             s.board.ClearControlBit0();
             s.Mode(s.modes.write);
             s.Data(0x00);
             s.ProgramPulse();
         },
         {"pulse with the supply off"}},
        {"89S8252", "supply off during the write cycle",
         [](Socket& s) {
             // The first write completes; the second is cut by the supply going off after its
             // pulse.
             s.WriteBytes({{0x10, 0x00}});
             s.Begin(true);
             s.Mode(s.modes.write);
             s.Present(0x11);
             s.Data(0x00);
             s.ProgramPulse();
             s.VppOff();
             s.PowerOff();
         },
         {"supply switched off during the write cycle at 0x0011"}},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        c.steps(s);
        s.Rest();
        EXPECT_EQ(s.Violations(), c.violations) << c.name << ", " << c.what;
        EXPECT_EQ(s.chip->State().memory[0], 0xFF) << c.name << ", " << c.what;
        EXPECT_FALSE(s.chip->Powered());
    }

    // Without supply the chip drives nothing; what it holds stays.
    Socket s("89C52");
    s.WriteBytes({{0x0000, 0x21}});
    // WriteBytes has ended at rest, so the supply is off for this read.
    s.Mode(s.modes.read);
    EXPECT_EQ(s.ReadData(), 0xFF);
    EXPECT_EQ(s.ReadAt(0x0000), 0x21);
}

// Each address lies at or beyond the chip's size (e.g. 0x5000 on a 0x5000-byte chip). The write
// changes nothing and the read gives 0xFF, each drawing one warning.
TEST(FlashChip, AddressesBeyondTheMemoryReadErasedAndIgnoreWrites) {
    for (const auto& [name, beyond] : {std::pair{"89C55", 0x5000u}, {"89S8252", 0x2800u}, {"89S53", 0x3FFFu}, {"89C55WD", 0x7FFFu}}) {
        Socket s(name);
        s.WriteBytes({{beyond, 0x00}});
        EXPECT_EQ(s.chip->State().memory, std::vector<uint8_t>(s.chip->Size(), 0xFF)) << name;
        EXPECT_EQ(s.ReadAt(beyond), 0xFF) << name;
        char address[16];
        // Formats the address as the chip's messages do, with four upper-case hex digits.
        std::snprintf(address, sizeof address, "0x%04X", beyond);
        EXPECT_EQ(s.Warnings(), (std::vector<std::string>{std::string("write beyond the memory at ") + address,
                                                          std::string("read beyond the memory at ") + address}))
            << name;
        EXPECT_TRUE(s.Violations().empty()) << name << Joined(s.Violations());
    }
}

// WillNotProgram makes one address refuse programming, with no violation logged, while its
// neighbours program normally.
TEST(FlashChip, AByteThatWillNotProgramStaysAsItWas) {
    Socket s("89C4051");
    s.chip->WillNotProgram(0x0001);
    s.WriteBytes({{0x0000, 0x11}, {0x0001, 0x22}, {0x0002, 0x33}});
    EXPECT_EQ(s.ReadBytes({0, 1, 2}, s.modes.read), (std::vector<uint8_t>{0x11, 0xFF, 0x33}));
    EXPECT_TRUE(s.Violations().empty()) << Joined(s.Violations());
}

// Lines set by hand, in ns, on an 89C2051: reset, release (counter 0), voltage, a 10 µs pulse,
// then one counter clock. The clock rises 2 ms plus afterCycle after the pulse ends and stays high
// for highFor.
TEST(FlashChip, TwentyPinCounterClockRulesBelowTheBoardsReach) {
    struct Case {
        uint64_t highFor;     // XTAL1 high phase
        uint64_t afterCycle;  // rising edge this long after the write cycle's end
        std::vector<std::string> violations;
    };
    const Case cases[] = {
        {200, 1000, {}},
        {100, 1000, {"XTAL1 high for only 0.1 µs at counter 0x0001"}},
        {200, 500, {"counter advanced 0.5 µs after the write cycle at 0x0000"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<FlashChip> chip = FlashChip::Make("89C2051");
        sim::SocketLines lines;
        lines.controlRegister = 0x1D;  // supply on, write code
        lines.addressHigh = 0x02;      // reset held
        lines.controlPort = 0x06;
        lines.bus = 0x00;
        uint64_t t = 1000;
        chip->LinesChanged(lines, t);
        lines.addressHigh = 0x00;  // RST high: counter at 0
        chip->LinesChanged(lines, t += 1000);
        lines.controlPort = 0x04;  // 12 V
        chip->LinesChanged(lines, t += 100'000);
        lines.controlPort = 0x05;
        chip->LinesChanged(lines, t += 20'000);
        lines.controlPort = 0x04;
        chip->LinesChanged(lines, t += 10'000);
        lines.addressHigh = 0x01;
        chip->LinesChanged(lines, t += 2'000'000 + c.afterCycle);
        lines.addressHigh = 0x00;
        chip->LinesChanged(lines, t += c.highFor);
        // A short clock or an early one is reported but still steps the counter, and the byte is
        // programmed either way.
        EXPECT_EQ(chip->Counter(), 1u);
        EXPECT_EQ(chip->State().memory[0], 0x00);
        EXPECT_EQ(chip->Violations(), c.violations) << c.highFor << " " << c.afterCycle;
    }
}

// Memory shorter than the chip's size: past its end, reads give 0xFF and the write at 0x100
// changes nothing. An erase restores the full 0x2000 erased bytes.
TEST(FlashChip, AStateOfTheWrongSizeReadsErasedWhereItEndsAndComesRightWithErase) {
    Socket s("89C52");
    s.chip->State().memory.assign(0x10, 0x00);  // as from a truncated file
    s.WriteBytes({{0x0100, 0x12}});
    EXPECT_EQ(s.ReadBytes({0x000F, 0x0100}, s.modes.read), (std::vector<uint8_t>{0x00, 0xFF}));
    s.Erase();
    EXPECT_EQ(s.chip->State().memory, std::vector<uint8_t>(0x2000, 0xFF));
}

// With the supply off, each of the 1100 pulses logs a violation. The first kKept events are kept
// in time order; the remaining 100 are only counted. ClearEvents empties both.
TEST(FlashChip, KeepsTheFirstThousandEventsAndCountsTheRest) {
    Socket s("89C52");
    s.board.ClearControlBit0();
    for (int i = 0; i < 1100; ++i) s.board.PulseControlBit0();
    ASSERT_EQ(s.chip->Events().size(), sim::ChipEventLog::kKept);
    EXPECT_EQ(s.chip->EventsDropped(), 100u);
    EXPECT_EQ(s.chip->Events().front().what, "pulse with the supply off");
    EXPECT_FALSE(s.chip->Events().front().warning);
    EXPECT_LT(s.chip->Events().front().time, s.chip->Events().back().time);
    s.chip->ClearEvents();
    EXPECT_TRUE(s.chip->Events().empty());
    EXPECT_EQ(s.chip->EventsDropped(), 0u);
}

}  // namespace
}  // namespace test
