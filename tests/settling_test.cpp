// SPDX-License-Identifier: GPL-3.0-or-later
// Whole commands on a port faster than the settling tick, so that every gap
// shows in the trace: after every write the next access comes a tick later or
// more (but for the first write of a pulse, which is meant to be short), the
// chip holds what was written, and its model sees nothing it would refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EepromPartBench.h"
#include "FlashChipBench.h"
#include "eeprom/EepromEntries.h"
#include "flash/FlashEntries.h"
#include "io/Timer.h"
#include "sim/Bench.h"

namespace test {
namespace {

constexpr uint64_t kFastAccess = 300;  // ns: a tick is 839

// The first write of PulseControlBit0: control bit 0 set, then cleared by the next write.
bool PulseStart(const sim::Access& a, const sim::Access& next, uint16_t control) {
    return a.write && next.write && a.port == control && next.port == control && (a.value & 1) && !(next.value & 1);
}

// The writes whose next access came too soon, as "port:value at time".
std::vector<std::string> ShortGaps(const std::vector<sim::Access>& trace) {
    std::vector<std::string> short_;
    const uint64_t tick = io::TicksToNanoseconds(1);
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        const sim::Access &a = trace[i], &next = trace[i + 1];
        if (!a.write || PulseStart(a, next, 0x37A)) continue;
        // Each access lands as it ends, which is when the trace has it.
        if (next.time < a.time + tick)
            short_.push_back(std::to_string(a.port) + ":" + std::to_string(a.value) + " at " + std::to_string(a.time));
        if (short_.size() == 5) break;
    }
    return short_;
}

uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>((a * 13 + 5) % 0xFF); }

TEST(Settling, EveryFlashCommandLeavesATickAfterEveryWrite) {
    for (const char* name : {"89C2051", "89C51", "89S53", "89C55WD"}) {
        uint16_t type = 0;
        while (flash::FindDevice(type)->chip != std::string_view(name)) ++type;
        ChipBench k(type);
        k.b.bench.AccessTakes(kFastAccess);
        for (uint32_t a = 0; a < k.device.size; ++a) k.image[a] = Pattern(a);
        k.b.bench.Trace(true);
        EXPECT_EQ(k.Write(flash::kLockBit1), "OK") << name;
        EXPECT_EQ(ShortGaps(k.b.bench.Accesses()), std::vector<std::string>{}) << name << ": write";
        k.b.bench.ClearTrace();
        EXPECT_EQ(k.Verify(), "OK") << name;
        EXPECT_EQ(ShortGaps(k.b.bench.Accesses()), std::vector<std::string>{}) << name << ": verify";
        for (uint32_t a = 0; a < k.device.size; ++a) ASSERT_EQ(k.chip->State().memory[a], Pattern(a)) << name << " at " << a;
        EXPECT_EQ(k.chip->Violations(), std::vector<std::string>{}) << name;
    }
}

TEST(Settling, EveryEepromCommandLeavesATickAfterEveryWrite) {
    for (const char* name : {"28C16", "28C64", "28C256", "29C256"}) {
        uint16_t type = 0;
        while (eeprom::FindDevice(type)->chip != std::string_view(name)) ++type;
        for (const uint16_t delay : {k10ms, eeprom::kPolledTicks}) {
            const std::string what = std::string(name) + (delay == k10ms ? ", 10 msec" : ", Auto");
            PartBench p(type);
            p.b.bench.AccessTakes(kFastAccess);
            const uint16_t end = static_cast<uint16_t>(std::min<uint32_t>(p.device.size, 0x1000) - 1);
            for (uint32_t a = 0; a <= end; ++a) p.image[a] = Pattern(a);
            p.b.bench.Trace(true);
            EXPECT_EQ(p.Write({0, end, 0}, delay), "OK") << what;
            EXPECT_EQ(ShortGaps(p.b.bench.Accesses()), std::vector<std::string>{}) << what;
            for (uint32_t a = 0; a <= end; ++a) ASSERT_EQ(p.chip->State().memory[a], Pattern(a)) << what << " at " << a;
            EXPECT_EQ(p.chip->Violations(), std::vector<std::string>{}) << what;
        }
    }
}

}  // namespace
}  // namespace test
