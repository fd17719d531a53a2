// SPDX-License-Identifier: GPL-3.0-or-later
// Quillon at the parts' own speed: the 29C256 written by whole sectors without
// touching a byte outside the window, the 28C256 by pages under Auto, write
// cycles ended by data polling, and the page loads held to the byte-load window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "EepromPartBench.h"
#include "VcdDump.h"
#include "eeprom/LoadTiming.h"
#include "device/HexText.h"
#include "eeprom/EepromEntries.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"
#include "sim/Vcd.h"

namespace test {
namespace {

using device::Hex2;
constexpr uint64_t kMs = 1'000'000;

uint8_t Old(uint32_t a) { return static_cast<uint8_t>(a * 13 + 7); }
uint8_t New(uint32_t a) { return static_cast<uint8_t>(a * 29 + 0x41); }

// An EEPROM on the bench, its chip holding Old and its buffer New.
struct Part : PartBench {
    using PartBench::PartBench;
    // The chip holding Old everywhere, the buffer New everywhere.
    void Fill() {
        for (uint32_t a = 0; a < device.size; ++a) {
            chip->State().memory[a] = Old(a);
            image[a] = New(a);
        }
    }
    bool AtRest() const { return !b.bench.Lines().SupplyOn() && !b.bench.Lines().bus; }
    // Addresses where the chip differs from Old outside [first, last] or from New inside it.
    std::vector<uint32_t> Changed(uint32_t first, uint32_t last) const {
        std::vector<uint32_t> wrong;
        for (uint32_t a = 0; a < device.size; ++a) {
            const bool inside = a >= first && a <= last;
            if (chip->State().memory[a] != (inside ? New(a) : Old(a))) wrong.push_back(a);
        }
        return wrong;
    }
};

// A window of the 29C256 changes exactly its bytes, with every write delay:
// the rest of each sector it touches is read first and loaded with it.
TEST(PageWrites, A29C256WindowChangesExactlyItsBytes) {
    struct Case {
        const char* what;
        uint16_t first, last;
        uint16_t delay;
    };
    const Case cases[] = {
        {"one byte at 4040, 10 msec", 0x4040, 0x4040, k10ms},
        {"one byte at 4040, Auto", 0x4040, 0x4040, kAuto},
        {"16 bytes across a sector boundary, 10 msec", 0x1038, 0x1047, k10ms},
        {"16 bytes across a sector boundary, Auto", 0x1038, 0x1047, kAuto},
        {"the last byte, Auto", 0x7FFF, 0x7FFF, kAuto},
    };
    for (const Case& c : cases) {
        Part p(AT29C256);
        p.Fill();
        EXPECT_EQ(p.Write({c.first, c.last, c.first}, c.delay), "OK") << c.what;
        EXPECT_EQ(p.Changed(c.first, c.last), std::vector<uint32_t>{}) << c.what;
        EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << c.what;
        EXPECT_TRUE(p.AtRest()) << c.what;
    }
}

// A sector that does not take is loaded twice more, then the write fails at its
// first wrong byte, in the sector's read-back, before the next sector is touched.
TEST(PageWrites, A29C256SectorThatDoesNotTakeIsLoadedTwiceMore) {
    for (uint16_t delay : {k10ms, kAuto}) {
        Part p(AT29C256);
        p.Fill();
        p.chip->WillNotProgram(0x4041);
        EXPECT_EQ(p.Write({0x4040, 0x4080, 0x4040}, delay),
                  "Program Verify Error @ Device Address  4041\nData Read  =  " + Hex2(Old(0x4041)) +
                      "\nProg Data   =  " + Hex2(New(0x4041)));
        EXPECT_EQ(p.chip->WriteCycles(), 3u) << delay;
        EXPECT_EQ(p.chip->State().memory[0x4080], Old(0x4080)) << delay;
        EXPECT_TRUE(p.AtRest()) << delay;
    }
}

// Whole devices: every byte written and verified, with one write cycle per page
// or sector where the part has them.
TEST(PageWrites, WholeDeviceWritesAndErasesVerify) {
    struct Case {
        uint16_t type;
        uint16_t delay;
        uint64_t cycles;  // for the write
    };
    const Case cases[] = {
        {AT29C256, k10ms, 512}, {AT29C256, kAuto, 512}, {AT28C256, kAuto, 512},
        {AT28C16, kAuto, 0x800}, {AT28C17, kAuto, 0x800}, {AT28C64, kAuto, 0x2000},
    };
    for (const Case& c : cases) {
        Part p(c.type);
        const std::string what = std::string(p.device.chip) + (c.delay == kAuto ? ", Auto" : ", 10 msec");
        p.Fill();
        EXPECT_EQ(p.Write(p.Whole(), c.delay), "OK") << what;
        EXPECT_EQ(p.Changed(0, p.device.size - 1), std::vector<uint32_t>{}) << what;
        EXPECT_EQ(p.chip->WriteCycles(), c.cycles) << what;
        EXPECT_EQ(p.Erase(c.delay), "OK") << what;
        EXPECT_TRUE(std::all_of(p.chip->State().memory.begin(), p.chip->State().memory.end(),
                                [](uint8_t v) { return v == 0xFF; }))
            << what;
        EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << what;
        EXPECT_TRUE(p.AtRest()) << what;
    }
}

// The program held up by the system for `nanoseconds` in its first look at a
// part in its write cycle, once that look has read the part's data lines.
class HeldUpInThePoll : public sim::SocketObserver {
public:
    HeldUpInThePoll(Part& p, uint64_t nanoseconds) : p_(p), nanoseconds_(nanoseconds) { p.b.bench.Watch(this); }
    ~HeldUpInThePoll() override { p_.b.bench.Watch(nullptr); }
    void LinesChanged(const sim::SocketLines&, uint64_t) override {}
    void DataSampled(std::optional<uint8_t>, uint64_t now) override {
        if (held_ || !p_.chip->Busy(now)) return;
        p_.b.bench.StallAfter(1, nanoseconds_);  // at the look's next port access
        held_ = true;
    }

private:
    Part& p_;
    uint64_t nanoseconds_;
    bool held_ = false;
};

// Polling ends each cycle when the part does: a typical part finishes sooner
// than one at its maximum, and one that never finishes is given up on at the
// address of the byte that began the cycle. One that finishes while the
// program is held up past the deadline is not: the read that decides comes
// after the deadline.
TEST(PageWrites, PollingEndsEachCycleWhenThePartDoes) {
    auto timeOfWrite = [](uint64_t cycle) {
        Part p(AT28C256);
        p.Fill();
        p.chip->SetWriteCycle(cycle);
        const uint64_t start = p.b.bench.Now();
        EXPECT_EQ(p.Write({0, 0x0FFF, 0}, kAuto), "OK") << cycle;
        return p.b.bench.Now() - start;
    };
    const uint64_t typical = timeOfWrite(3 * kMs), slowest = timeOfWrite(10 * kMs);
    EXPECT_LT(typical, slowest - 64 * 6 * kMs) << "64 pages, each about 7 ms sooner";

    // Held up from the first look at the part until past its deadline (15 ms
    // at most); the part ends its cycle meanwhile.
    constexpr uint64_t kHeldUp = 20 * kMs;
    struct Case {
        uint16_t type;
        eeprom::Window window;
        bool endsWhileHeldUp;  // else the part never ends its cycle
        const char* text;
    };
    const Case cases[] = {
        {AT28C256, {0, 0x7FFF, 0}, false,
         "The part did not finish its write cycle at 003F within 15 ms\nThe chip is partly written."},
        {AT28C256, {0x10, 0x10, 0x4242}, false,
         "The part did not finish its write cycle at 4242 within 15 ms\nThe chip is partly written."},
        {AT28C16, {0, 0x7FF, 0}, false,
         "The part did not finish its write cycle at 0000 within 1.5 ms\nThe chip is partly written."},
        {AT29C256, {0, 0x7FFF, 0}, false,
         "The part did not finish its write cycle at 003F within 15 ms\nThe chip is partly written."},
        {AT28C64, {0x10, 0x10, 0x10}, true, "OK"},
        {AT28C256, {0x40, 0x7F, 0x40}, true, "OK"},
    };
    for (const Case& c : cases) {
        Part p(c.type);
        const std::string what = std::string(p.device.chip) + ": " + c.text;
        p.Fill();
        std::optional<HeldUpInThePoll> heldUp;
        if (c.endsWhileHeldUp)
            heldUp.emplace(p, kHeldUp);
        else
            p.chip->NeverEndsItsCycle();
        EXPECT_EQ(p.Write(c.window, kAuto), c.text) << p.device.chip;
        if (c.endsWhileHeldUp) {
            EXPECT_EQ(p.Changed(c.window.bufferStart, c.window.bufferEnd), std::vector<uint32_t>{}) << what;
            EXPECT_EQ(p.chip->WriteCycles(), 1u) << what;
        }
        EXPECT_TRUE(p.AtRest()) << what;
    }
    Part p(AT28C64);
    p.chip->NeverEndsItsCycle();
    EXPECT_EQ(p.Erase(kAuto), "The part did not finish its write cycle at 0000 within 15 ms\nThe chip is partly erased.");
}

// A page load the system held up past the window is loaded again and the chip
// ends right, with every delay; one held up while the port is timed is timed
// again. A port too slow for the loads is found before the first cycle, by a
// load the part ignores: nothing is written, and the message says what was
// measured.
TEST(PageWrites, PageLoadsKeepToTheByteLoadWindow) {
    struct Stall {
        uint16_t type;
        uint16_t delay;
        uint64_t after;  // port accesses into the write
        uint32_t cycles;
    };
    const Stall stalls[] = {
        {AT28C256, kAuto, 27000, 16 + 1}, {AT28C256, k10ms, 27000, 16 + 1}, {AT29C256, kAuto, 38000, 16 + 1},
        {AT29C256, k10ms, 27000, 16 + 1}, {AT28C256, k10ms, 2000, 16},  // held up in the port's timing
    };
    for (const Stall& c : stalls) {
        Part p(c.type);
        const std::string what = std::string(p.device.chip) + (c.delay == kAuto ? ", Auto" : ", 10 msec") + ", after " +
                                 std::to_string(c.after);
        p.Fill();
        p.b.bench.StallAfter(c.after, 400'000);
        EXPECT_EQ(p.Write({0, 0x3FF, 0}, c.delay), "OK") << what;
        EXPECT_EQ(p.Changed(0, 0x3FF), std::vector<uint32_t>{}) << what;
        EXPECT_EQ(p.chip->WriteCycles(), c.cycles) << what << (c.cycles > 16 ? ": one page loaded again" : "");
    }

    struct Slow {
        uint16_t type;
        uint64_t access;  // ns per port access
        eeprom::Window window;
        uint16_t delay;
        const char* text;
    };
    const Slow slow[] = {
        {AT28C256, 3000, {0, 0x7FFF, 0}, kAuto,
         "The port is too slow for the 28C256's page loads: a byte took 168 µs to load, and the part waits only "
         "150 µs for the next (a load may take 120 µs at most, to be safe).\nNothing was written: the chip is as it was."},
        {AT28C256, 2500, {0, 0x7FFF, 0}, k10ms,
         "The port is too slow for the 28C256's page loads: a byte took 140 µs to load, and the part waits only "
         "150 µs for the next (a load may take 120 µs at most, to be safe).\nNothing was written: the chip is as it was."},
        // One byte of a sector: the 63 others, which would be read to go with it, are not touched either.
        {AT29C256, 2000, {0x10, 0x10, 0x10}, k10ms,
         "The port is too slow for the 29C256's page loads: a byte took 164 µs to load, and the part waits only "
         "150 µs for the next (a load may take 120 µs at most, to be safe).\nNothing was written: the chip is as it was."},
    };
    for (const Slow& c : slow) {
        Part p(c.type);
        p.Fill();
        const std::vector<uint8_t> before = p.chip->State().memory;
        p.b.bench.AccessTakes(c.access);
        EXPECT_EQ(p.Write(c.window, c.delay), c.text);
        EXPECT_EQ(p.chip->State().memory, before) << c.text;
        EXPECT_EQ(p.chip->WriteCycles(), 0u) << c.text;
        EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << c.text;
        EXPECT_TRUE(p.AtRest()) << c.text;
    }
}

// A load's gaps run from each strobe's rise to the next one's fall. The
// system may hold the program up between a rise and the clock's read after
// it: that strobe's end then took longer than the load's quickest, and the
// excess counts in the gap, as the part's window saw it.
TEST(PageWrites, ALoadsGapsCountAHoldUpAfterARise) {
    struct Case {
        const char* what;
        std::vector<std::array<uint64_t, 3>> strobes;  // fall, before the rise, after it (µs)
        uint64_t slowest, fastest;
    };
    const Case cases[] = {
        {"steady", {{0, 1, 28}, {110, 111, 138}, {220, 221, 248}}, 82, 82},
        {"held up after the second rise", {{0, 1, 28}, {110, 111, 538}, {620, 621, 648}}, 482, 82},
        {"one strobe", {{0, 1, 28}}, 0, std::numeric_limits<uint64_t>::max()},
    };
    for (const Case& c : cases) {
        eeprom::LoadTiming timing;
        for (const auto& [fall, before, after] : c.strobes) {
            timing.Fell(fall * 1000);
            timing.Rose(before * 1000, after * 1000);
        }
        const auto micro = [](uint64_t ns) { return ns == std::numeric_limits<uint64_t>::max() ? ns : ns / 1000; };
        EXPECT_EQ(micro(timing.Slowest()), c.slowest) << c.what;
        EXPECT_EQ(micro(timing.Fastest()), c.fastest) << c.what;
    }
}

// The last time `name` changed at or before `t`, and the first time after it.
uint64_t ChangedBefore(const Dump& d, const std::string& name, uint64_t t) {
    uint64_t last = 0;
    for (const Change& c : d.changes)
        if (c.name == name && c.time <= t) last = c.time;
    return last;
}
uint64_t ChangesAfter(const Dump& d, const std::string& name, uint64_t t) {
    for (const Change& c : d.changes)
        if (c.name == name && c.time > t) return c.time;
    return UINT64_MAX;
}

// One page load of a 28C256 under Auto as the socket saw it: 64 strobes, each
// within 150 µs of the last one's end, with the AT28C256's set-up and hold times
// (address 0 ns before /WE falls and 50 ns after, data 50 ns before it rises and
// 0 ns after, /WE low 100 ns at least).
TEST(PageWrites, APageLoadAsTheDumpShowsIt) {
    constexpr uint64_t tAS = 0, tAH = 50, tDS = 50, tDH = 0, tWP = 100, tBLC = 150'000;
    Part p(AT28C256);
    p.Fill();
    std::ostringstream out;
    sim::VcdRecorder vcd(out, "28C256");
    vcd.Range(0x0040, 0x007F);
    p.b.bench.Watch(&vcd);
    vcd.Start(p.b.bench.Lines(), p.b.bench.Now());
    ASSERT_EQ(p.Write({0x40, 0x7F, 0x40}, kAuto), "OK");
    const Dump d(out.str());

    std::vector<uint64_t> falls;
    for (uint64_t t : d.Edges("/WE", "0"))
        if (d.At("VCC", t) == "1" && d.At("/CE", t) == "0") falls.push_back(t);
    ASSERT_EQ(falls.size(), 64u);
    uint64_t lastRise = 0;
    for (size_t i = 0; i < falls.size(); ++i) {
        const uint64_t fall = falls[i], rise = d.Next("/WE", "1", fall);
        const std::string at = "byte " + std::to_string(i);
        EXPECT_GE(rise - fall, tWP) << at;
        EXPECT_GE(fall - ChangedBefore(d, "A[14:0]", fall), tAS) << at;
        EXPECT_GE(ChangesAfter(d, "A[14:0]", fall) - fall, tAH) << at;
        EXPECT_GE(rise - ChangedBefore(d, "D[7:0]", rise), tDS) << at;
        EXPECT_GE(ChangesAfter(d, "D[7:0]", rise) - rise, tDH) << at;
        EXPECT_EQ(d.At("/OE", fall), "1") << at;
        if (i > 0) {
            EXPECT_LE(fall - lastRise, tBLC) << at;
        }
        lastRise = rise;
    }
    EXPECT_EQ(p.chip->WriteCycles(), 1u);
}

}  // namespace
}  // namespace test
