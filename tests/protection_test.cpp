// SPDX-License-Identifier: GPL-3.0-or-later
// Parts that do not take a write, on the bench: the 28C64, 28C256 and 29C256
// with software data protection on, the parts without it, and an empty socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <sstream>
#include <string>
#include <vector>

#include "ContentionAside.h"
#include "EepromPartBench.h"
#include "VcdDump.h"
#include "sim/Vcd.h"

namespace test {
namespace {

constexpr uint16_t kAuto = eeprom::kPolledTicks;

const char* const kNoPart =
    "No part answers in the socket: its write cycle never began. Check the part, its seating and the device type.";

std::string NotTaken(const char* chip, const char* at) {
    return std::string("The ") + chip + " took no byte at " + at +
           ": it is write-protected (software data protection). Remove Protection, or `--unprotect`, lifts it.";
}

struct Protected : PartBench {
    explicit Protected(uint16_t part, bool on = true) : PartBench(part) {
        auto& memory = chip->State().memory;
        for (size_t a = 0; a < memory.size(); ++a) memory[a] = static_cast<uint8_t>(a * 7 + 3);
        chip->State().protectionOn = on;
        for (size_t a = 0; a < device.size; ++a) image[a] = static_cast<uint8_t>(a * 13 + 1);
    }
    // Writes take the first four pages, which show every behaviour in little time.
    static constexpr eeprom::Window kWritten{0, 0xFF, 0};
    eeprom::Request With(uint16_t delay, bool protect, bool unprotectFirst, eeprom::Window w = kWritten) {
        eeprom::Request r = Request(w, delay);
        r.protect = protect;
        r.unprotectFirst = unprotectFirst;
        return r;
    }
    std::string Write(uint16_t delay, bool protect = false, bool unprotectFirst = false) {
        return eeprom::WriteDevice(socket, With(delay, protect, unprotectFirst));
    }
    std::string Erase(uint16_t delay, bool protect = false, bool unprotectFirst = false) {
        return eeprom::EraseDevice(socket, With(delay, protect, unprotectFirst, Whole()));
    }
    std::string Unprotect(uint16_t delay) { return eeprom::UnprotectDevice(socket, Request(Whole(), delay)); }
    std::string Protect(uint16_t delay) { return eeprom::ProtectDevice(socket, Request(Whole(), delay)); }
    bool Holds(const shell::Buffer& buffer) const {
        return std::equal(chip->State().memory.begin(), chip->State().memory.begin() + kWritten.bufferEnd + 1,
                          buffer.begin(), [](uint8_t m, uint16_t v) { return m == (v & 0xFF); });
    }
    bool AtRest() const { return !b.bench.Lines().SupplyOn() && !b.bench.Lines().bus; }
};

struct PartAndDelay {
    uint16_t type;
    const char* chip;
    uint16_t delay;
};

std::string Name(const PartAndDelay& c) {
    return std::string(c.chip) + (c.delay == kAuto ? ", Auto" : ", " + std::to_string(c.delay) + " ticks");
}

const PartAndDelay kProtectable[] = {
    {AT28C64, "28C64", kAuto},   {AT28C64, "28C64", k1ms},    {AT28C256, "28C256", kAuto},
    {AT28C256, "28C256", k10ms}, {AT29C256, "29C256", kAuto}, {AT29C256, "29C256", k10ms},
};

// A plain write or erase of a protected part stops after its first cycles,
// naming the protection; the part holds what it held, and stays protected.
TEST(Protection, APlainWriteOrEraseOfAProtectedPartNamesIt) {
    for (const PartAndDelay& c : kProtectable) {
        for (bool erase : {false, true}) {
            Protected p(c.type);
            const std::vector<uint8_t> before = p.chip->State().memory;
            const std::string what = Name(c) + (erase ? ", erase" : ", write");
            EXPECT_EQ(erase ? p.Erase(c.delay) : p.Write(c.delay), NotTaken(c.chip, "0000")) << what;
            EXPECT_EQ(p.chip->State().memory, before) << what;
            EXPECT_TRUE(p.chip->State().protectionOn) << what;
            EXPECT_LE(p.chip->WriteCycles(), 2u) << what << ": nothing past the first cycles";
            EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << what;
            EXPECT_TRUE(p.AtRest()) << what;
        }
    }
}

// Remove Protection, then a plain write; a write that keeps the protection; a
// plain write that the kept protection refuses; a write that lifts it first.
TEST(Protection, UnprotectWriteAndKeepProtected) {
    for (const PartAndDelay& c : kProtectable) {
        const std::string what = Name(c);
        Protected p(c.type);
        EXPECT_EQ(p.Unprotect(c.delay), "OK") << what;
        EXPECT_FALSE(p.chip->State().protectionOn) << what;
        EXPECT_EQ(p.Write(c.delay), "OK") << what;
        EXPECT_TRUE(p.Holds(p.image)) << what;

        for (size_t a = 0; a < p.device.size; ++a) p.image[a] = static_cast<uint8_t>(a ^ 0x5A);
        EXPECT_EQ(p.Write(c.delay, true), "OK") << what << ": written with the enable sequence";
        EXPECT_TRUE(p.Holds(p.image)) << what;
        EXPECT_TRUE(p.chip->State().protectionOn) << what;

        const shell::Buffer kept = p.image;
        for (size_t a = 0; a < p.device.size; ++a) p.image[a] = static_cast<uint8_t>(a + 0x21);
        EXPECT_EQ(p.Write(c.delay), NotTaken(c.chip, "0000")) << what << ": still protected";
        EXPECT_TRUE(p.Holds(kept)) << what;

        EXPECT_EQ(p.Write(c.delay, false, true), "OK") << what << ": lifted first";
        EXPECT_TRUE(p.Holds(p.image)) << what;
        EXPECT_FALSE(p.chip->State().protectionOn) << what;
        if (c.delay == kAuto) {
            EXPECT_EQ(p.Erase(c.delay, true), "OK") << what << ": erased and protected";
            EXPECT_TRUE(std::all_of(p.chip->State().memory.begin(), p.chip->State().memory.end(),
                                    [](uint8_t v) { return v == 0xFF; }))
                << what;
            EXPECT_TRUE(p.chip->State().protectionOn) << what;
        }

        EXPECT_TRUE(NothingBesidesContention(*p.chip)) << what << testing::PrintToString(p.chip->Violations())
            << testing::PrintToString(WarningsBesidesContention(*p.chip));
        EXPECT_TRUE(p.AtRest()) << what;
    }
    Protected off(AT28C256, false);
    EXPECT_EQ(off.Protect(kAuto), "OK");
    EXPECT_TRUE(off.chip->State().protectionOn);
    EXPECT_EQ(off.chip->WriteCycles(), 1u) << "the enable sequence alone is one write cycle";
}

TEST(Protection, PartsWithoutItAreRefusedByName) {
    for (uint16_t type : {AT28C16, AT28C17, X2816, X2817, X2864}) {
        Protected p(type, false);
        const std::string refused = "The " + std::string(p.device.chip) + " has no software data protection.";
        const uint64_t accesses = p.b.bench.AccessCount();
        EXPECT_EQ(p.Protect(k10ms), refused);
        EXPECT_EQ(p.Unprotect(k10ms), refused);
        EXPECT_EQ(p.Write(k10ms, true), refused);
        EXPECT_EQ(p.Erase(k10ms, false, true), refused);
        EXPECT_EQ(p.b.bench.AccessCount(), accesses) << refused << ": the board was not touched";
    }
}

// Each sequence as the socket saw it: its loads at the addresses the part
// decodes, each /WE fall within 150 µs of the last rise, one write cycle.
TEST(Protection, EachSequenceAsTheDumpShowsIt) {
    constexpr uint64_t tBLC = 150'000;
    struct Sequence {
        const char* name;
        bool enable;
        std::vector<std::pair<uint16_t, uint8_t>> loads;  // as a 32 KB part decodes them
    };
    const Sequence sequences[] = {
        {"enable", true, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}},
        {"disable",
         false,
         {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}}},
    };
    const auto bits = [](uint32_t value, int width) {
        std::string text;
        for (int bit = width - 1; bit >= 0; --bit) text += (value >> bit & 1) ? '1' : '0';
        return text;
    };
    for (const PartAndDelay& c : kProtectable) {
        for (const Sequence& q : sequences) {
            const std::string what = Name(c) + ", " + q.name;
            Protected p(c.type, !q.enable);
            std::ostringstream out;
            sim::VcdRecorder vcd(out, c.chip);
            p.b.bench.Watch(&vcd);
            vcd.Start(p.b.bench.Lines(), p.b.bench.Now());
            ASSERT_EQ(q.enable ? p.Protect(c.delay) : p.Unprotect(c.delay), "OK") << what;
            p.b.bench.Watch(nullptr);
            const Dump d(out.str());

            std::vector<uint64_t> falls;
            for (uint64_t t : d.Edges("/WE", "0"))
                if (d.At("VCC", t) == "1" && d.At("/CE", t) == "0" && d.At("/OE", t) == "1") falls.push_back(t);
            ASSERT_EQ(falls.size(), q.loads.size()) << what;
            uint64_t lastRise = 0;
            for (size_t i = 0; i < falls.size(); ++i) {
                const uint64_t fall = falls[i], rise = d.Next("/WE", "1", fall);
                const std::string at = what + ", load " + std::to_string(i);
                const uint32_t address = q.loads[i].first & (p.device.size - 1);
                EXPECT_EQ(d.At("A[14:0]", fall).substr(15 - std::countr_zero(p.device.size)),
                          bits(address, std::countr_zero(p.device.size)))
                    << at;
                EXPECT_EQ(d.At("D[7:0]", rise), bits(q.loads[i].second, 8)) << at;
                if (i > 0) {
                    EXPECT_LE(fall - lastRise, tBLC) << at;
                }
                lastRise = rise;
            }
            EXPECT_EQ(p.chip->WriteCycles(), 1u) << what;
            EXPECT_EQ(p.chip->State().protectionOn, q.enable) << what;
            EXPECT_TRUE(NothingBesidesContention(*p.chip)) << what << testing::PrintToString(p.chip->Violations())
            << testing::PrintToString(WarningsBesidesContention(*p.chip));
        }
    }
}

// An empty socket reads 0xFF: Erase, Write (whether the first byte's I/O7 is
// high or low) and the protection commands find no part, with every delay.
TEST(EmptySocket, EraseWriteAndProtectionFindNoPart) {
    for (const eeprom::DeviceEntry& device : eeprom::Catalogue()) {
        const auto type = static_cast<uint16_t>(&device - eeprom::Catalogue().data());
        for (const eeprom::WriteDelay& delay : eeprom::WriteDelays()) {
            const std::string what = std::string(device.chip) + ", " + std::string(delay.listText);
            PartBench p(type);
            p.b.bench.Insert(nullptr);
            EXPECT_EQ(p.Erase(delay.ticks), kNoPart) << what;
            for (uint16_t first : {0x00, 0xA5}) {
                for (size_t a = 0; a < device.size; ++a) p.image[a] = static_cast<uint16_t>(first + a);
                EXPECT_EQ(p.Write(p.Whole(), delay.ticks), kNoPart) << what << ", first byte " << first;
            }
            if (device.softwareProtection) {
                EXPECT_EQ(eeprom::ProtectDevice(p.socket, p.Request(p.Whole(), delay.ticks)), kNoPart) << what;
                EXPECT_EQ(eeprom::UnprotectDevice(p.socket, p.Request(p.Whole(), delay.ticks)), kNoPart) << what;
            }
            EXPECT_FALSE(p.b.bench.Lines().SupplyOn()) << what;
        }
    }
}

// A sequence the system holds up past the window is loaded again; on a part
// that takes plain writes its first loads may have been written (on the
// 29C256, a whole sector): never "OK" over a changed byte, and said when so.
TEST(Protection, ASequenceHeldUpNeverLeavesAChangedByteUnsaid) {
    for (const PartAndDelay& c : {kProtectable[0], kProtectable[2], kProtectable[4]}) {
        for (bool enable : {true, false}) {
            int said = 0;
            for (uint64_t after = 0; after < 12000; after += 23) {
                Protected p(c.type, false);
                const std::vector<uint8_t> before = p.chip->State().memory;
                p.b.bench.StallAfter(after, 400'000);
                const std::string result = enable ? p.Protect(c.delay) : p.Unprotect(c.delay);
                const std::string what = Name(c) + (enable ? ", protect" : ", unprotect") + ", stalled after " +
                                         std::to_string(after) + ": " + result;
                if (result == "OK") {
                    EXPECT_EQ(p.chip->State().memory, before) << what;
                    EXPECT_EQ(p.chip->State().protectionOn, enable) << what;
                    EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << what;
                } else {
                    ASSERT_TRUE(result.starts_with("The system held the program up in the middle of the protection "
                                                   "sequence, and the " + std::string(c.chip) +
                                                   " took part of it as a write: its byte at "))
                        << what;
                    EXPECT_NE(p.chip->State().memory, before) << what;
                    // The loads after the stall met the cycle or the page the first one began, as on the part.
                    for (const std::string& v : p.chip->Violations())
                        EXPECT_TRUE(v.starts_with("write pulse during the write cycle") ||
                                    v.starts_with("write pulse to another page during the page load"))
                            << what << ": " << v;
                    ++said;
                }
            }
            EXPECT_GT(said, 0) << Name(c) << ": some stall falls inside the sequence's load";
        }
    }
}

// The check that finds a part taking nothing asks for two bytes: a single
// byte that does not take may be a worn cell, which the verify names.
TEST(Protection, OneByteThatDoesNotTakeIsLeftToTheVerify) {
    Protected p(AT28C256, false);
    p.chip->State().memory[0] = 0x5A;
    std::copy(p.chip->State().memory.begin(), p.chip->State().memory.end(), p.image.begin());
    p.image[0] = 0x00;
    p.chip->WillNotProgram(0);
    EXPECT_EQ(p.PartBench::Write(p.Whole(), k10ms),
              "Program Verify Error @ Device Address  0000\nData Read  =  5A\nProg Data   =  00");
}

}  // namespace
}  // namespace test
