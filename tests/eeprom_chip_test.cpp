// SPDX-License-Identifier: GPL-3.0-or-later
// The parallel EEPROM models, driven through the EEPROM board as Quillon's
// routines drive them, and below the board's reach with lines set by hand:
// what each part writes and reads, and what it refuses, loses and records.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ContentionAside.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"

namespace test {
namespace {

using sim::EepromChip;
using sim::WriteStrobe;

// Times on the model's clock are in nanoseconds, as the Wires offsets and the refused pulse widths
// show: kUs is 1000 ns and kMs one million.
constexpr uint64_t kUs = 1000, kMs = 1000 * kUs;
// io::TicksFor turns a span in ns into these timer ticks elsewhere in the file, as with the 150 us
// load window.
constexpr uint16_t k1ms = 1193, k2ms = 2387, k5ms = 5965, k10ms = 11932;  // the write delays, in timer ticks

// One catalogue entry: the name EepromChip::Make takes, the line that carries /WE for this part,
// and the part's size in bytes.
struct PartCase {
    const char* name;
    WriteStrobe strobe;
    uint32_t size;
};

// The eight parts Make knows, in three strobe kinds: A11 parts carry /WE on address-high bit 0x08,
// A14 parts on bit 0x40, and Strobe parts on control bit 0.
constexpr PartCase kParts[] = {
    {"28C16", WriteStrobe::A11, 0x0800},    {"28C17", WriteStrobe::Strobe, 0x0800}, {"28C64", WriteStrobe::Strobe, 0x2000},
    {"28C256", WriteStrobe::Strobe, 0x8000}, {"29C256", WriteStrobe::A14, 0x8000},  {"2816", WriteStrobe::A11, 0x0800},
    {"2817", WriteStrobe::Strobe, 0x0800},  {"2864", WriteStrobe::Strobe, 0x2000},
};

// Callers pass only names from kParts; the search has no not-found branch.
const PartCase& Part(std::string_view name) {
    return *std::find_if(std::begin(kParts), std::end(kParts), [&](const PartCase& p) { return p.name == name; });
}

// Each text goes on its own indented line for a failure message; an empty list gives an empty
// string, so nothing is added when all is well.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += "\n  " + t;
    return all;
}

// Each text holds its expected part, in order.
bool Match(const std::vector<std::string>& texts, const std::vector<std::string>& parts) {
    // The counts must agree first, so a missing or an extra record fails even when the shared ones
    // match. Each text is then checked against the part at the same index, as a substring: " after
    // power-up (at least 5.0 ms) at 0x0020" matches a longer text that names the measured time.
    if (texts.size() != parts.size()) return false;
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].find(parts[i]) == std::string::npos) return false;
    return true;
}

// A part seated in the socket of a board at rest, and the board steps of Quillon's routines.
class Socket {
public:
    // Members are built in declaration order, so strobe and the bench exist before the chip is
    // made and seated. The fixed PowerFlags and control bit 2 come before Rest, so every test
    // starts from the same board state with the supply off.
    explicit Socket(const PartCase& p) : strobe(p.strobe), chip(EepromChip::Make(p.name)) {
        b.bench.Insert(chip.get());
        b.bench.Claim(0x378);
        board.PowerFlags = 0x81;
        board.SetControlBit2();
        Rest();
    }
    // Looks the part up in kParts by name; the name must be one of them.
    explicit Socket(std::string_view name) : Socket(Part(name)) {}

    const WriteStrobe strobe;
    sim::BenchBoard b;
    // A reference into b, usable as long as this Socket lives.
    io::Board& board = b.board;
    // The Socket owns the chip; the bench is handed only its raw pointer.
    std::unique_ptr<EepromChip> chip;

    // Spends the ticks through the timer's write-delay call, the same call the routine's write
    // delay uses, so model time moves on as it does there.
    void Wait(uint16_t ticks) { b.timer.DelayWrite(ticks); }
    // Bench time, passed to chip->Busy to ask whether a write cycle is still running.
    uint64_t Now() { return b.bench.Now(); }

    // ---- Single board steps
    void Rest() {
        // AddressHigh is zeroed here, which holds /WE low on the A11 and A14 parts;
        // PrepareWriteLine must lift it before PowerOn, as the "/WE low at power-up" case shows.
        board.AddressLow = 0;
        board.AddressHigh = 0;
        board.ControlByte = 0;
        board.SetControlBit1();
        board.SendAddressLow();
        board.SendAddressHigh();
        board.SendControlByte();
        board.SetControlBit2();
        board.ReleaseBus();
        PowerOff();
        board.SetControlBit0();
    }
    // /WE inactive, before the supply comes on.
    void PrepareWriteLine() {
        // Parts with a strobe of their own take /WE from control bit 0; the others get the
        // address-high line that carries /WE set high, which leaves it inactive.
        if (strobe == WriteStrobe::Strobe) return board.ClearControlBit0();
        board.AddressHigh = strobe == WriteStrobe::A11 ? 0x08 : 0x40;
        board.SendAddressHigh();
    }
    // Bit 0x80 of PowerFlags set means the supply is off, so clearing it turns it on. With settle
    // false the 500 ms wait is skipped, which lets a pulse land inside the part's power-up time.
    void PowerOn(bool settle = true) {
        board.ReleaseBus();
        board.PowerFlags &= ~0x80;
        board.ClearControlBit0();
        board.SendControlByte();
        if (settle) b.timer.Delay500ms();
    }
    // The control byte is sent with bit 0 clear and only then is bit 0 set again, matching the
    // rest state that Rest leaves.
    void PowerOff() {
        board.PowerFlags |= 0x80;
        board.ClearControlBit0();
        board.SendControlByte();
        board.SetControlBit0();
    }
    // Read-modify-write of ControlByte, then one send; /OE (0x02) and /CE (0x04) are active low,
    // hence the negations in Outputs and Select.
    void ControlBit(uint16_t bit, bool set) {
        board.ControlByte = set ? (board.ControlByte | bit) : (board.ControlByte & ~bit);
        board.SendControlByte();
    }
    void Outputs(bool enabled) { ControlBit(0x02, !enabled); }
    void Select(bool selected = true) { ControlBit(0x04, !selected); }
    // Bits above A14 are dropped. An A11 part has bit 0x08 forced high so /WE stays inactive while
    // the address changes. An A14 part takes A14, inverted, on control bit 0, and has bit 0x40
    // forced high as its /WE: 0x4040 gives AddressLow 0x40, AddressHigh 0x40 and control bit 0
    // cleared.
    void Present(uint32_t address) {
        board.AddressLow = address & 0xFF;
        board.AddressHigh = address >> 8 & 0x7F;
        if (strobe == WriteStrobe::A11) board.AddressHigh |= 0x08;
        if (strobe == WriteStrobe::A14) {
            address & 0x4000 ? board.ClearControlBit0() : board.SetControlBit0();
            board.AddressHigh = (board.AddressHigh & 0x3F) | 0x40;
        }
        board.SendAddressLow();
        board.SendAddressHigh();
    }
    // Latches the byte and shifts it onto the data lines, where it stays driven until the bus is
    // released.
    void Data(uint8_t value) {
        board.DataByte = value;
        board.ShiftOutData();
    }
    // A Strobe part gets control bit 0 pulsed. Any other part has its /WE line on the address
    // latch dropped and raised in two sends, leaving it high and inactive.
    void PulseWrite() {
        if (strobe == WriteStrobe::Strobe) return board.PulseControlBit0();
        const uint16_t line = strobe == WriteStrobe::A11 ? 0x08 : 0x40;
        board.AddressHigh &= ~line;
        board.SendAddressHigh();
        board.AddressHigh |= line;
        board.SendAddressHigh();
    }
    // The byte is read into DataByte and cut to its low 8 bits.
    uint8_t Read() {
        board.ReadDataByte();
        return static_cast<uint8_t>(board.DataByte);
    }

    // ---- Routine pieces
    void Begin(bool writing) {
        // The order matters: /WE is made inactive before the supply comes on, else a warning is
        // recorded. /OE is held high for writing, because a pulse with /OE low is refused, and low
        // for reading. /CE goes low last.
        PrepareWriteLine();
        PowerOn();
        Outputs(!writing);
        Select();
    }
    // One byte per cycle, each followed by the write delay, as Quillon's write does.
    void WriteBytes(const std::vector<std::pair<uint32_t, uint8_t>>& bytes, uint16_t delay = k10ms) {
        Begin(true);
        // Each pair is a cycle of its own, so a delay shorter than the part's write cycle makes
        // the next pulse fall inside the running cycle.
        for (const auto& [address, value] : bytes) {
            Present(address);
            Data(value);
            PulseWrite();
            // A part with pages begins its cycle as the byte-load window closes, 150 us after the strobe.
            if (chip->Facts().pageSize > 1) Wait(io::TicksFor(150'000));
            Wait(delay);
        }
        Wait(k10ms);  // the last cycle ends before the supply goes (cutting it short is a case of its own)
        Wait(k1ms);
        board.ReadDataByte();  // releases the bus
        Outputs(true);         // as for the verify pass, so that the rest state writes nothing
        Rest();
    }
    // The addresses are read in the order given, all under one power-up with /OE low, and the
    // board is left at rest afterwards.
    std::vector<uint8_t> ReadBytes(const std::vector<uint32_t>& addresses) {
        Begin(false);
        std::vector<uint8_t> read;
        for (uint32_t address : addresses) {
            Present(address);
            read.push_back(Read());
        }
        Rest();
        return read;
    }
    uint8_t ReadAt(uint32_t address) { return ReadBytes({address})[0]; }

    // Only what the model refused to do.
    std::vector<std::string> Violations() const { return chip->Violations(); }
    // Warnings with the contention records set aside.
    std::vector<std::string> Warnings() const { return WarningsBesidesContention(*chip); }
};

// The socket lines set by hand, for timing below the board's reach: supply on,
// /CE low, /OE high, /WE and A14 on the part's lines.
class Wires {
public:
    // Control register 0x03 leaves bits 0x04 and 0x80 clear, so /CE is low and the supply is on,
    // while /OE (0x02) is high. The lines are applied at 0 and again 1000 ns later, so the clock
    // starts at 1000 ns with nothing changed.
    Wires(EepromChip& chip, WriteStrobe strobe) : chip_(chip), strobe_(strobe) {
        lines_.controlRegister = 0x03;
        Apply(0);
        Apply(1000);
    }
    // A pulse `gap` after the last one ended (or after power-up), `width` long.
    void Write(uint32_t address, uint8_t value, uint64_t gap, uint64_t width = 1000) {
        address_ = address;
        lines_.bus = value;
        we_ = true;
        Apply(gap);
        we_ = false;
        Apply(width);
    }
    // One line at a time, each `after` ns after the last change.
    void WriteEnable(bool low, uint64_t after) {
        we_ = low;
        Apply(after);
    }
    void ChipEnable(bool low, uint64_t after) { Control(0x04, !low, after); }
    void OutputEnable(bool low, uint64_t after) { Control(0x02, !low, after); }
    void Supply(bool on, uint64_t after) { Control(0x80, !on, after); }
    // Only the stored address changes; Apply then maps A14 and /WE onto the lines for this part's
    // strobe kind.
    void Address(uint32_t address, uint64_t after) {
        address_ = address;
        Apply(after);
    }
    // std::nullopt leaves the data lines floating.
    void Data(std::optional<uint8_t> value, uint64_t after) {
        lines_.bus = value;
        Apply(after);
    }

private:
    // Supply, /CE and /OE are set-means-inactive bits, which is why the public setters pass !low
    // or !on.
    void Control(uint8_t bit, bool set, uint64_t after) {
        lines_.controlRegister = set ? (lines_.controlRegister | bit) : (lines_.controlRegister & ~bit);
        Apply(after);
    }
    // Every call rebuilds all the lines from address_ and we_, so a change to one line resends the
    // others unchanged; now_ accumulates, keeping the offsets relative. With A11 and address
    // 0x0810, high is 0x08 while /WE is idle and 0x00 while it is asserted. Strobe parts carry A14
    // on bit 0x40 and /WE on controlPort, which is 1 when asserted. A14 parts swap them, with
    // controlPort 1 for a clear A14.
    void Apply(uint64_t after) {
        lines_.addressLow = address_ & 0xFF;
        uint8_t high = address_ >> 8 & 0x3F;
        switch (strobe_) {
            case WriteStrobe::A11:
                high = (high & ~0x08) | (we_ ? 0 : 0x08);
                lines_.controlPort = 0;
                break;
            case WriteStrobe::Strobe:
                high |= address_ & 0x4000 ? 0x40 : 0;
                lines_.controlPort = we_ ? 1 : 0;
                break;
            case WriteStrobe::A14:
                high |= we_ ? 0 : 0x40;
                lines_.controlPort = address_ & 0x4000 ? 0 : 1;
                break;
        }
        lines_.addressHigh = high;
        chip_.LinesChanged(lines_, now_ += after);
    }

    EepromChip& chip_;
    WriteStrobe strobe_;
    sim::SocketLines lines_;
    uint64_t now_ = 0;
    // Kept apart from lines_ because the strobe kind decides which lines A14 lands on.
    uint32_t address_ = 0;
    bool we_ = false;
};

TEST(EepromChip, MakesTheEightCataloguePartsFreshAndNothingElse) {
    for (const PartCase& p : kParts) {
        const std::unique_ptr<EepromChip> chip = EepromChip::Make(p.name);
        ASSERT_TRUE(chip) << p.name;
        EXPECT_EQ(chip->Name(), p.name);
        EXPECT_EQ(chip->Size(), p.size) << p.name;
        EXPECT_EQ(chip->Facts().strobe, p.strobe) << p.name;
        EXPECT_EQ(chip->State(), sim::EepromChipState{std::vector<uint8_t>(p.size, 0xFF)}) << p.name;
        EXPECT_FALSE(chip->Powered()) << p.name;
        EXPECT_TRUE(chip->Events().empty()) << p.name;
    }
    // Names that differ by letter case, a maker's prefix, a suffix, a trailing space or emptiness
    // all return no chip.
    for (const char* other : {"", "28c64", "AT28C64", "28C64B", "89C51", "28C256 "}) EXPECT_FALSE(EepromChip::Make(other)) << other;
}

TEST(EepromChip, EveryPartWritesAndReadsBackByItsStrobeLine) {
    for (const PartCase& p : kParts) {
        Socket s(p);
        const uint32_t top = p.size - 1;
        s.chip->State().memory[0x0155] = 0x5A;  // overwritten, not ANDed: the part erases the byte itself
        // The top address needs every address line the part has; each byte in a sector of its own.
        const std::vector<std::pair<uint32_t, uint8_t>> bytes = {{0x0000, 0x12}, {0x0155, 0xA5}, {p.size / 2, 0x00}, {top, 0x3C}};
        s.chip->SetUnloadedSectorBytesLost(false);  // the 29C256's sectors keep their other bytes
        s.WriteBytes(bytes);
        // The expected image is built from the same pairs, so only those four bytes differ from
        // 0xFF.
        std::vector<uint8_t> image(p.size, 0xFF);
        for (const auto& [address, value] : bytes) image[address] = value;
        // The direct comparison checks the array itself; the reads then go through the board.
        // There (p.size | 0x0155) & 0x7FFF is 0x0955 on the 2K parts, 0x2155 on the 8K and 0x0155
        // on the 32K, and each reads 0xA5.
        EXPECT_EQ(s.chip->State().memory, image) << p.name;
        // A line the part lacks (A11 and up on the 2K parts, A13 and A14 on the 8K) is ignored.
        EXPECT_EQ(s.ReadBytes({0x0000, 0x0155, 0x0156, p.size / 2, top, (p.size | 0x0155) & 0x7FFF}),
                  (std::vector<uint8_t>{0x12, 0xA5, 0xFF, 0x00, 0x3C, 0xA5}))
            << p.name;
        // Contention records are set aside; any other violation or warning fails, and the joined
        // texts show which.
        EXPECT_TRUE(NothingBesidesContention(*s.chip)) << p.name << Joined(s.Violations()) << Joined(s.Warnings());
        // The Rest at the end of ReadBytes has switched the supply off.
        EXPECT_FALSE(s.chip->Powered()) << p.name;
    }
}

TEST(EepromChip, AWriteDelayShorterThanTheWriteCycleLosesTheNextByte) {
    struct Case {
        const char* name;
        uint16_t delay;
        uint64_t writeCycle;  // 0: the part's own
        bool taken;
    };
    const Case cases[] = {
        {"28C256", k2ms, 0, false}, {"28C256", k10ms, 0, true}, {"29C256", k5ms, 0, false}, {"29C256", k10ms, 0, true},
        {"28C64", k1ms, 0, true},   {"2816", k1ms, 0, true},    {"28C64", k2ms, 5 * kMs, false},  // a slow part
        {"2817", k10ms, 5 * kMs, true},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        // A writeCycle of 0 keeps the model's own cycle; a nonzero one lengthens it, as for the
        // slow 28C64.
        if (c.writeCycle) s.chip->SetWriteCycle(c.writeCycle);
        s.WriteBytes({{0x0010, 0x11}, {0x0050, 0x22}}, c.delay);
        const std::string what = std::string(c.name) + ", delay " + std::to_string(c.delay);
        // The first byte is always taken. The second is lost only when its pulse falls inside the
        // first byte's cycle: a 28C64 with a 5 ms cycle loses it at k2ms, and a 2817 with the same
        // cycle keeps it at k10ms.
        EXPECT_EQ(s.ReadBytes({0x0010, 0x0050}), (std::vector<uint8_t>{0x11, c.taken ? uint8_t{0x22} : uint8_t{0xFF}})) << what;
        if (c.taken)
            EXPECT_TRUE(s.Violations().empty()) << what << Joined(s.Violations());
        else
            EXPECT_EQ(s.Violations(), std::vector<std::string>{"write pulse during the write cycle at 0x0050"}) << what;
    }
}

TEST(EepromChip, WritesThePartCannotTakeAreRefusedAndRecorded) {
    struct Case {
        const char* name;
        const char* what;
        std::function<void(Socket&)> steps;
        std::vector<std::string> violations;  // each holds its part
        std::vector<std::string> warnings;
        uint8_t after;  // the byte at 0x0020, which held 0x00
    };
    // One byte, 0x5A at 0x0020, with a full 10 ms wait, so that a cycle it begins runs to its end
    // before Rest.
    const auto write = [](Socket& s) {
        s.Present(0x0020);
        s.Data(0x5A);
        s.PulseWrite();
        s.Wait(k10ms);
    };
    const Case cases[] = {
        {"28C64", "/OE low",
         [&](Socket& s) {
             // Begin(false) leaves /OE low, as for reading.
             s.Begin(false);
             write(s);
         },
         {"write pulse while /OE is low at 0x0020"}, {}, 0x00},
        {"2816", "/OE low",
         [&](Socket& s) {
             s.Begin(false);
             write(s);
         },
         {"write pulse while /OE is low at 0x0020"}, {}, 0x00},
        {"29C256", "/CE high",
         [&](Socket& s) {
             s.Begin(true);
             s.Select(false);
             write(s);
         },
         {"write pulse without /CE at 0x0020"}, {}, 0x00},
        {"28C17", "first 5 ms after power-up",
         [&](Socket& s) {
             s.Wait(k10ms);  // the 5 ms run from the supply coming on, not from the bench's start
             s.PrepareWriteLine();
             // Without the 500 ms settle, the pulse comes a few microseconds after the supply,
             // inside the part's 5 ms.
             s.PowerOn(false);
             s.Outputs(false);
             s.Select();
             write(s);
         },
         {" after power-up (at least 5.0 ms) at 0x0020"}, {}, 0x00},
        {"28C16", "no supply",
         [&](Socket& s) {
             // No PowerOn: the supply stays off from the constructor's Rest.
             s.PrepareWriteLine();
             s.Outputs(false);
             write(s);
         },
         {"write pulse with the supply off at 0x0020"}, {}, 0x00},
        {"28C256", "supply off during the write cycle",
         [&](Socket& s) {
             s.Begin(true);
             s.Present(0x0020);
             s.Data(0x5A);
             s.PulseWrite();
             // The supply is cut right after the pulse, inside the cycle; the byte reads 0xFF,
             // which differs from both the old 0x00 and 0x5A.
             s.PowerOff();
         },
         {"supply switched off during the write cycle at 0x0020: its bytes read 0xFF"}, {}, 0xFF},
        {"2864", "data lines floating",
         [&](Socket& s) {
             s.Begin(true);
             s.Present(0x0020);
             // No Data call: PowerOn released the bus, so the pulse finds the data lines floating.
             // This is only a warning, and the byte is left erased.
             s.PulseWrite();
             s.Wait(k10ms);
         },
         {}, {"write pulse with the data lines floating at 0x0020"}, 0xFF},
        {"29C256", "/WE low at power-up",  // the rest state's /WE, with no PrepareWriteLine
         [&](Socket& s) {
             // Without PrepareWriteLine, the rest state's zero AddressHigh holds /WE low as the
             // supply comes up. No pulse is made, so the byte keeps 0x00.
             s.PowerOn();
             s.Outputs(false);
             s.Select();
             s.Present(0x0020);
         },
         {}, {"supply came up with /WE low"}, 0x00},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        // Seeding 0x00 makes a taken write (0x5A) and a lost cycle (0xFF) both tell apart from a
        // refused one.
        s.chip->State().memory[0x0020] = 0x00;
        c.steps(s);
        // /OE goes low before Rest, so that the rest state writes nothing.
        s.Outputs(true);
        s.Rest();
        const std::string what = std::string(c.name) + ", " + c.what;
        EXPECT_TRUE(Match(s.Violations(), c.violations)) << what << Joined(s.Violations());
        EXPECT_TRUE(Match(s.Warnings(), c.warnings)) << what << Joined(s.Warnings());
        EXPECT_EQ(s.chip->State().memory[0x0020], c.after) << what;
    }
}

TEST(EepromChip, ReadsDuringTheWriteCyclePoll) {
    struct Case {
        const char* name;
        uint64_t writeCycle;  // 0: the part's own
        bool toggleBit;
    };
    // The 28C64 runs with a 10 ms cycle so that its four polls fall inside it. The 28C17 polls by
    // I/O7 alone.
    const Case cases[] = {{"28C256", 0, true}, {"29C256", 0, true}, {"28C64", 10 * kMs, true}, {"28C17", 10 * kMs, false}};
    for (const Case& c : cases) {
        Socket s(c.name);
        if (c.writeCycle) s.chip->SetWriteCycle(c.writeCycle);
        s.Begin(true);
        s.Present(0x0123);
        s.Data(0x35);
        s.PulseWrite();
        // /OE goes low right after the pulse, so the four reads come while the cycle runs.
        s.Outputs(true);
        std::vector<uint8_t> polls;
        for (int i = 0; i < 4; ++i) polls.push_back(s.Read());
        EXPECT_TRUE(s.chip->Busy(s.Now())) << c.name;
        for (size_t i = 0; i < polls.size(); ++i) {
            // 0x35 with bit 7 complemented is 0xB5. Mask 0xBF drops I/O6, so this checks I/O7 and
            // the five low bits in every case.
            EXPECT_EQ(polls[i] & 0xBF, 0xB5 & 0xBF) << c.name << ": I/O7 complemented, the rest as written";
            if (!c.toggleBit) {
                // Without a toggle bit, I/O6 keeps its written value, which is 0 in 0x35, so the
                // whole byte is 0xB5.
                EXPECT_EQ(polls[i], 0xB5) << c.name;
            } else if (i > 0) {
                EXPECT_NE(polls[i] & 0x40, polls[i - 1] & 0x40) << c.name << ": I/O6 toggles";
            }
        }
        // Together 11 ms past the pulse, beyond the 10 ms cycle, so both reads give the true byte
        // and no more toggling.
        s.Wait(k10ms);
        s.Wait(k1ms);
        EXPECT_FALSE(s.chip->Busy(s.Now())) << c.name;
        EXPECT_EQ(s.Read(), 0x35) << c.name;
        EXPECT_EQ(s.Read(), 0x35) << c.name;
        s.Rest();
        EXPECT_TRUE(NothingBesidesContention(*s.chip)) << c.name << Joined(s.Violations()) << Joined(s.Warnings());
    }
}

TEST(EepromChip, OneBytePerCycleKeepsOnly29C256sLastByteOfEachSector) {
    struct Case {
        const char* name;
        bool sectorBytesLost;
        std::vector<std::pair<uint32_t, uint8_t>> image;  // of 0x0000-0x00BF, all 0x00 before, besides
        uint8_t rest;                                     // the other bytes of the first two sectors
    };
    // Five consecutive bytes, each holding its own address, run across the boundary at 0x40; the
    // 64-byte steps are the sectors the cases below assume.
    const std::vector<std::pair<uint32_t, uint8_t>> written = {{0x3E, 0x3E}, {0x3F, 0x3F}, {0x40, 0x40}, {0x41, 0x41}, {0x42, 0x42}};
    const Case cases[] = {
        {"29C256", true, {{0x3F, 0x3F}, {0x42, 0x42}}, 0},  // the rest: neither 0x00 nor 0xFF
        {"29C256", false, written, 0x00},
        {"28C256", true, written, 0x00},
    };
    for (const Case& c : cases) {
        Socket s(c.name);
        // Strict is the default, so only the lenient case needs the call.
        if (!c.sectorBytesLost) s.chip->SetUnloadedSectorBytesLost(false);  // strict by default
        // The third sector, 0x80-0xBF, gets no write and must stay 0x00 as a control.
        std::fill_n(s.chip->State().memory.begin(), 0xC0, 0x00);
        s.WriteBytes(written);
        const bool indeterminate = std::string_view(c.name) == "29C256" && c.sectorBytesLost;
        for (uint32_t a = 0; a < 0xC0; ++a) {
            // Bytes of the first two sectors expect rest unless the image names them; the third
            // sector expects 0x00.
            uint8_t expected = a < 0x80 ? c.rest : 0x00;
            for (const auto& [address, value] : c.image)
                if (address == a) expected = value;
            const uint8_t held = s.chip->State().memory[a];
            const std::string what = std::string(c.name) + (c.sectorBytesLost ? ", strict, " : ", lenient, ") + std::to_string(a);
            // Under strict 29C256 rules, each one-byte cycle rewrites its whole sector with only
            // that byte loaded. The other bytes of the first two sectors, 0x3E among them, are
            // only required to be neither 0x00 nor 0xFF; 0x3F and 0x42, the last written in each,
            // keep their values.
            if (indeterminate && a < 0x80 && a != 0x3F && a != 0x42)
                EXPECT_TRUE(held != 0x00 && held != 0xFF) << what;
            else
                EXPECT_EQ(held, expected) << what;
        }
        EXPECT_TRUE(NothingBesidesContention(*s.chip)) << c.name << Joined(s.Violations());
    }
}

TEST(EepromChip, PageModeTakesBytesOfOnePageWithinTheLoadWindow) {
    struct Write {
        uint32_t address;
        uint8_t value;
        uint64_t gap;  // from the last /WE rise to this fall
    };
    struct Case {
        const char* name;
        const char* what;
        std::vector<Write> writes;
        std::vector<std::pair<uint32_t, uint8_t>> reads;
        std::vector<std::string> violations;
    };
    // Each first gap of 10 ms clears the power-up time. With the same 64-byte page, 150 us after
    // the last rise still loads, while 151 us falls into the cycle. A pulse to 0x80, another page,
    // is refused and starts the cycle that then refuses 0x41. On the 29C256, 0x0040 staying 0xFF
    // shows A14 reached the part.
    const Case cases[] = {
        {"28C256", "three bytes of a page", {{0x40, 0x01, 10 * kMs}, {0x41, 0x02, 100 * kUs}, {0x7F, 0x03, 150 * kUs}},
         {{0x40, 0x01}, {0x41, 0x02}, {0x7F, 0x03}}, {}},
        {"29C256", "two bytes of a sector above A14", {{0x4040, 0x01, 10 * kMs}, {0x407F, 0x02, 100 * kUs}},
         {{0x4040, 0x01}, {0x407F, 0x02}, {0x0040, 0xFF}}, {}},
        {"28C256", "the window closed", {{0x40, 0x01, 10 * kMs}, {0x41, 0x02, 151 * kUs}}, {{0x40, 0x01}, {0x41, 0xFF}},
         {"write pulse during the write cycle at 0x0041"}},
        {"28C256", "the window and the cycle over", {{0x40, 0x01, 10 * kMs}, {0x41, 0x02, 10 * kMs + 150 * kUs}},
         {{0x40, 0x01}, {0x41, 0x02}}, {}},
        {"28C256", "another page ends the load", {{0x40, 0x01, 10 * kMs}, {0x80, 0x02, 50 * kUs}, {0x41, 0x03, 50 * kUs}},
         {{0x40, 0x01}, {0x80, 0xFF}, {0x41, 0xFF}},
         {"write pulse to another page during the page load (page 0x0040) at 0x0080",
          "write pulse during the write cycle at 0x0041"}},
        {"28C64", "no page mode", {{0x40, 0x01, 10 * kMs}, {0x41, 0x02, 100 * kUs}}, {{0x40, 0x01}, {0x41, 0xFF}},
         {"write pulse during the write cycle at 0x0041"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<EepromChip> chip = EepromChip::Make(c.name);
        Wires wires(*chip, chip->Facts().strobe);
        // Each gap runs from the last /WE rise, so the gaps add up on the model's clock.
        for (const Write& w : c.writes) wires.Write(w.address, w.value, w.gap);
        for (const auto& [address, value] : c.reads) EXPECT_EQ(chip->State().memory[address], value) << c.name << ", " << c.what;
        // Compared whole and in order, not by Match, so the full message texts are checked.
        EXPECT_EQ(chip->Violations(), c.violations) << c.name << ", " << c.what;
    }
}

TEST(EepromChip, WritePulsesShorterThanThePartsMinimumAreRefused) {
    struct Case {
        const char* name;
        uint64_t width;
        const char* violation;  // nullptr: taken
    };
    // One nanosecond under each part's minimum is refused and the minimum itself is taken.
    const Case cases[] = {
        {"28C64", 99, "write pulse too short (99 ns, at least 100 ns) at 0x0010"}, {"28C64", 100, nullptr},
        {"2816", 50, "write pulse too short (50 ns, at least 100 ns) at 0x0010"},  {"2816", 100, nullptr},
        {"29C256", 89, "write pulse too short (89 ns, at least 90 ns) at 0x0010"}, {"29C256", 90, nullptr},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<EepromChip> chip = EepromChip::Make(c.name);
        Wires wires(*chip, chip->Facts().strobe);
        // The 10 ms gap puts the pulse well past the part's power-up time, so only the width
        // decides.
        wires.Write(0x0010, 0x42, 10 * kMs, c.width);
        EXPECT_EQ(chip->State().memory[0x10], c.violation ? 0xFF : 0x42) << c.name << " " << c.width;
        EXPECT_EQ(chip->Violations(), c.violation ? std::vector<std::string>{c.violation} : std::vector<std::string>{})
            << c.name << " " << c.width;
    }
}

// What the board must hold still while /WE is low: the part keeps the old byte.
TEST(EepromChip, AGateThatClosesDuringTheWritePulseSpoilsIt) {
    struct Case {
        const char* name;
        const char* what;
        void (*during)(Wires&);
        const char* violation;
    };
    const Case cases[] = {
        {"28C64", "/OE low", [](Wires& w) { w.OutputEnable(true, 50); }, "/OE went low during the write pulse at 0x0010"},
        {"29C256", "supply off", [](Wires& w) { w.Supply(false, 50); }, "supply switched off during the write pulse at 0x0010"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<EepromChip> chip = EepromChip::Make(c.name);
        chip->State().memory[0x10] = 0x00;
        Wires wires(*chip, chip->Facts().strobe);
        // /WE falls 100 ns after the data, the gate moves 50 ns into the pulse, and /WE rises 500
        // ns later before the data floats.
        wires.Address(0x0010, 10 * kMs);
        wires.Data(0x42, 0);
        wires.WriteEnable(true, 100);
        c.during(wires);
        wires.WriteEnable(false, 500);
        wires.Data(std::nullopt, 100);
        // The part keeps the old 0x00, not the 0x42 on the lines.
        EXPECT_EQ(chip->State().memory[0x10], 0x00) << c.name << ", " << c.what;
        EXPECT_EQ(chip->Violations(), std::vector<std::string>{c.violation}) << c.name << ", " << c.what;
    }
}

// A write pulse begins at the later fall of /CE and /WE, which takes the
// address, and ends at the first rise, which takes the data; a pulse begun by
// /CE meets the same gates as one begun by /WE.
TEST(EepromChip, AWritePulseIsTheTimeCEAndWEAreBothLow) {
    struct Case {
        const char* name;
        const char* what;
        void (*steps)(Wires&);  // from power-up, /CE and /WE high
        uint8_t at10, at11;     // both held 0x00
        std::vector<std::string> violations;  // each holds its part
    };
    const Case cases[] = {
        {"28C64", "/CE falls last: the address it found",
         [](Wires& w) {
             // /CE falls second and begins the pulse with 0x0010; the change to 0x0011 inside the
             // pulse is not taken.
             w.Address(0x0010, 10 * kMs);
             w.Data(0x42, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(true, 100);
             w.Address(0x0011, 100);
             w.ChipEnable(false, 100);
             w.WriteEnable(false, 100);
         },
         0x42, 0x00, {}},
        {"2816", "/CE falls last, /WE rises first: the data then",
         [](Wires& w) {
             // /WE rises first at 200 ns and takes 0x42; the 0x43 put out afterwards, before /CE
             // rises, changes nothing.
             w.Address(0x0010, 10 * kMs);
             w.Data(0x42, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(true, 100);
             w.WriteEnable(false, 200);
             w.Data(0x43, 100);
             w.ChipEnable(false, 100);
         },
         0x42, 0x00, {}},
        {"28C17", "/WE falls last, /CE rises first: the data then",
         [](Wires& w) {
             w.ChipEnable(true, 10 * kMs);
             w.Address(0x0010, 100);
             w.Data(0x42, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(false, 200);
             w.Data(0x43, 100);
             w.WriteEnable(false, 100);
         },
         0x42, 0x00, {}},
        {"28C256", "/WE held low: a byte at each fall of /CE, one page",
         [](Wires& w) {
             // /WE stays low across two /CE pulses 50 us apart, on one page inside the load
             // window, so both bytes are taken.
             w.WriteEnable(true, 10 * kMs);
             w.Address(0x0010, 100);
             w.Data(0x42, 0);
             w.ChipEnable(true, 100);
             w.ChipEnable(false, 200);
             w.Address(0x0011, 100);
             w.Data(0x43, 0);
             w.ChipEnable(true, 50 * kUs);
             w.ChipEnable(false, 200);
             w.WriteEnable(false, 100);
         },
         0x42, 0x43, {}},
        {"28C16", "/CE falls last, no supply",
         [](Wires& w) {
             w.Supply(false, 10 * kMs);
             w.Address(0x0010, 100);
             w.Data(0x42, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(true, 100);
             w.ChipEnable(false, 200);
         },
         0x00, 0x00, {"write pulse with the supply off at 0x0010"}},
        {"29C256", "/CE falls last, /OE low",
         [](Wires& w) {
             w.OutputEnable(true, 10 * kMs);
             w.Address(0x0010, 100);
             w.Data(0x42, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(true, 100);
             w.ChipEnable(false, 200);
         },
         0x00, 0x00, {"write pulse while /OE is low at 0x0010"}},
        {"28C64", "/CE falls last, in the write cycle",
         [](Wires& w) {
             // /CE is low first, so the first Write is a /WE pulse; the second pulse, begun by
             // /CE, falls inside its cycle.
             w.ChipEnable(true, 10 * kMs);
             w.Write(0x0010, 0x42, 100);
             w.ChipEnable(false, 100);
             w.Address(0x0011, 100);
             w.Data(0x43, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(true, 100);
             w.ChipEnable(false, 200);
         },
         0x42, 0x00, {"write pulse during the write cycle at 0x0011"}},
        {"2864", "/CE falls last, 1 ms after power-up",
         [](Wires& w) {
             // Supply off and on again 100 ns later; the pulse begins at the /CE fall 1 ms after
             // that, the 1.0 ms the message names.
             w.Supply(false, 10 * kMs);
             w.Supply(true, 100);
             w.Address(0x0010, 1 * kMs);
             w.Data(0x42, 0);
             w.WriteEnable(true, 0);
             w.ChipEnable(true, 0);
             w.ChipEnable(false, 200);
         },
         0x00, 0x00, {"write pulse 1.0 ms after power-up (at least 5.0 ms) at 0x0010"}},
        {"28C64", "/CE low for less than the pulse's minimum",
         [](Wires& w) {
             // /CE is low only 50 ns, under the 28C64's 100 ns minimum, even though /WE is low far
             // longer.
             w.Address(0x0010, 10 * kMs);
             w.Data(0x42, 0);
             w.WriteEnable(true, 100);
             w.ChipEnable(true, 1000);
             w.ChipEnable(false, 50);
         },
         0x00, 0x00, {"write pulse too short (50 ns, at least 100 ns) at 0x0010"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<EepromChip> chip = EepromChip::Make(c.name);
        chip->State().memory[0x10] = chip->State().memory[0x11] = 0x00;
        Wires wires(*chip, chip->Facts().strobe);
        // The constructor leaves /CE low, so it is raised here to start every case with /CE and
        // /WE high.
        wires.ChipEnable(false, 0);
        c.steps(wires);
        const std::string what = std::string(c.name) + ", " + c.what;
        EXPECT_EQ(chip->State().memory[0x10], c.at10) << what;
        EXPECT_EQ(chip->State().memory[0x11], c.at11) << what;
        EXPECT_TRUE(Match(chip->Violations(), c.violations)) << what << Joined(chip->Violations());
        EXPECT_TRUE(WarningsBesidesContention(*chip).empty()) << what << Joined(chip->Warnings());
    }
}

TEST(EepromChip, APartDrivesTheDataLinesOnlyWhenPoweredSelectedAndEnabled) {
    struct Case {
        const char* what;
        std::function<void(Socket&)> steps;
        uint8_t read;
    };
    // A part that drives reads 0x00; any other state leaves the lines floating, and they read
    // 0xFF.
    const Case cases[] = {
        {"powered, selected, enabled", [](Socket& s) { s.Begin(false); }, 0x00},
        {"empty socket",
         [](Socket& s) {
             // The bench gets no part; the chip stays owned by the Socket and untouched.
             s.b.bench.Insert(nullptr);
             s.Begin(false);
         },
         0xFF},
        {"supply off",
         [](Socket& s) {
             // No PowerOn, so the supply stays off while /OE and /CE are active.
             s.PrepareWriteLine();
             s.Outputs(true);
             s.Select();
         },
         0xFF},
        {"/OE high", [](Socket& s) { s.Begin(true); }, 0xFF},
        {"/CE high",
         [](Socket& s) {
             s.Begin(false);
             s.Select(false);
         },
         0xFF},
    };
    for (const Case& c : cases) {
        Socket s("28C64");
        // 0x00 differs from the floating 0xFF, so a driven read shows.
        s.chip->State().memory[0x0010] = 0x00;
        c.steps(s);
        s.Present(0x0010);
        EXPECT_EQ(s.Read(), c.read) << c.what;
        s.Rest();
        EXPECT_TRUE(NothingBesidesContention(*s.chip)) << c.what << Joined(s.Violations());
    }
}

TEST(EepromChip, AByteThatWillNotProgramStaysAsItWas) {
    // 0x0000 and 0x0001 share the 29C256's first sector, so writing 0x0000 last does not lose the
    // pinned byte either.
    for (const char* name : {"28C16", "29C256"}) {  // the 29C256's sector rewrite passes it by too
        Socket s(name);
        s.chip->State().memory[0x0001] = 0x5A;
        s.chip->WillNotProgram(0x0001);
        s.WriteBytes({{0x0001, 0x22}, {0x0000, 0x11}, {0x0042, 0x33}});
        EXPECT_EQ(s.ReadBytes({0x0000, 0x0001, 0x0042}), (std::vector<uint8_t>{0x11, 0x5A, 0x33})) << name;
        // A byte that will not program is not a timing fault, so nothing is recorded.
        EXPECT_TRUE(s.Violations().empty()) << name << Joined(s.Violations());
    }
}

TEST(EepromChip, AStateOfTheWrongSizeReadsErasedWhereItEndsAndComesRightWithAWrite) {
    // 0x10 bytes is shorter than the 28C64's 0x2000, and 0x4000 is longer.
    for (const size_t size : {size_t{0x10}, size_t{0x4000}}) {  // as from a truncated or a foreign file
        Socket s("28C64");
        s.chip->State().memory.assign(size, 0x00);
        // Past the end of a short state the part reads 0xFF, as erased.
        EXPECT_EQ(s.ReadBytes({0x000F, 0x0100}), (std::vector<uint8_t>{0x00, size > 0x100 ? uint8_t{0x00} : uint8_t{0xFF}})) << size;
        s.WriteBytes({{0x0100, 0x12}});
        // The write brings the state to the part's size, keeping the bytes it had and filling new
        // ones with 0xFF, so 0x0010 reads 0xFF only after the 0x10 state.
        ASSERT_EQ(s.chip->State().memory.size(), 0x2000u) << size;
        EXPECT_EQ(s.ReadBytes({0x000F, 0x0010, 0x0100}), (std::vector<uint8_t>{0x00, size > 0x10 ? uint8_t{0x00} : uint8_t{0xFF}, 0x12}))
            << size;
    }
}

// Software data protection: a sequence counts only with every load within
// the byte-load window of the last; a lone AA at 5555 is a byte like any other.
TEST(EepromChip, ProtectionSequencesCountOnlyWithinTheLoadWindow) {
    struct Case {
        const char* what;
        uint16_t gapTicks;  // between the second and the third load
        bool third;         // the third load (A0 at 5555) is made
        bool on;            // protection after it
        uint8_t at5555;     // what the array holds there then
        const char* warning;
    };
    const Case cases[] = {
        {"the enable sequence", 0, true, true, 0x11, nullptr},
        {"its third load 200 us late", io::TicksFor(200'000), true, false, 0xA0, "protection sequence broken off after 2 loads"},
        {"a lone AA", 0, false, false, 0xAA, nullptr},
    };
    for (const char* name : {"28C64", "28C256", "29C256"}) {
        for (const Case& c : cases) {
            Socket s(name);
            // On the 28C64, mask 0x1FFF folds 0x5555 to 0x1555 and 0x2AAA to 0x0AAA; the 32K parts
            // keep both addresses.
            const uint32_t mask = s.chip->Size() - 1;
            // Seeded bytes show whether a load was counted as a sequence step or written as data.
            s.chip->State().memory[0x5555 & mask] = 0x11;
            s.chip->State().memory[0x2AAA & mask] = 0x22;
            s.Begin(true);
            // The loads follow each other with no wait, inside the load window, unless a case adds
            // a gap.
            const auto load = [&](uint32_t address, uint8_t data) {
                s.Present(address & mask);
                s.Data(data);
                s.PulseWrite();
            };
            load(0x5555, 0xAA);
            if (c.third) {
                load(0x2AAA, 0x55);
                s.Wait(c.gapTicks);
                load(0x5555, 0xA0);
            }
            // 20 ms in all, so any cycle a load began ends before Rest.
            s.Wait(k10ms);
            s.Wait(k10ms);
            s.board.ReadDataByte();  // releases the bus
            s.Outputs(true);         // so that the rest state writes nothing
            s.Rest();
            const std::string what = std::string(name) + ", " + c.what;
            EXPECT_EQ(s.chip->State().protectionOn, c.on) << what;
            EXPECT_EQ(s.chip->State().memory[0x5555 & mask], c.at5555) << what;
            EXPECT_EQ(s.chip->State().memory[0x2AAA & mask], 0x22) << what << ": a sequence's load is no byte";
            // The warning names the third load's address: 0x1555 on the 28C64 and 0x5555 on the
            // others.
            EXPECT_EQ(WarningsBesidesContention(*s.chip),
                      c.warning ? std::vector<std::string>{std::string(c.warning) + " at 0x" +
                                                           (mask == 0x1FFF ? "1555" : "5555")}
                                : std::vector<std::string>{})
                << what;
            EXPECT_EQ(s.chip->Violations(), std::vector<std::string>{}) << what;
        }
    }
}

}  // namespace
}  // namespace test
