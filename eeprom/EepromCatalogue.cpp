// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/EepromCatalogue.h"

#include <array>

namespace eeprom {
namespace {

// The 28C64's later "B" parts and the 2816, 2817 and 2864 (for which the
// program chooses 10 msec itself) may take 10 ms a cycle. Software data
// protection: the 28C64B, the 28C256 and the 29C256.
constexpr std::array<DeviceEntry, 8> kDevices{{
    {"  28C16", "28C16", 0x0800, Scheme::WeOnA11, Slot::A, false, 1, false, 1, false},
    {"  28C17", "28C17", 0x0800, Scheme::WeOnStrobe, Slot::B, false, 1, false, 1, false},
    {"  28C64", "28C64", 0x2000, Scheme::WeOnStrobe, Slot::C, false, 1, false, 10, true},
    {"  28C256", "28C256", 0x8000, Scheme::WeOnStrobe, Slot::D, false, 64, false, 10, true},
    {"  29C256", "29C256", 0x8000, Scheme::WeOnA14, Slot::E, false, 64, true, 10, true},
    {"  2816", "2816", 0x0800, Scheme::WeOnA11, Slot::A, true, 1, false, 10, false},
    {"  2817", "2817", 0x0800, Scheme::WeOnStrobe, Slot::B, true, 1, false, 10, false},
    {"  2864", "2864", 0x2000, Scheme::WeOnStrobe, Slot::C, true, 1, false, 10, false},
}};

// Three loads: the 5555/AA and 2AAA/55 pair, then A0 at 5555.
constexpr ProtectionLoad kEnable[] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}};
// Six loads: the same pair with 80, then the pair again with 20.
constexpr ProtectionLoad kDisable[] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                       {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}};

// Ticks of the 1193182 Hz timer: 1193 ticks is 1193/1193182 s, about 1.000 ms, and 11932 about
// 10.000 ms. Positions 4 and 5 must stay the 10 msec and Auto entries that kLongDelayIndex and
// kAutoDelayIndex name.
constexpr std::array<WriteDelay, 6> kWriteDelays{{
    {"   1  msec", 1193},
    {"   2  msec", 2387},
    {"   3  msec", 3579},
    {"   5  msec", 5965},
    {"  10 msec", 11932},
    {"Auto", kPolledTicks},
}};

}  // namespace

// Views the static table, so the span never dangles; its order is the device list's order.
std::span<const DeviceEntry> Catalogue() { return kDevices; }

// The device type is a position in the eight-entry table; anything from 8 up, as a damaged
// settings file may hold, gives null, which every caller has to test.
const DeviceEntry* FindDevice(uint16_t deviceType) {
    return deviceType < kDevices.size() ? &kDevices[deviceType] : nullptr;
}

std::span<const ProtectionLoad> EnableProtection() { return kEnable; }
std::span<const ProtectionLoad> DisableProtection() { return kDisable; }

std::span<const WriteDelay> WriteDelays() { return kWriteDelays; }

// Six entries; an index from 6 up gives null rather than reading past the table.
const WriteDelay* FindWriteDelay(uint16_t writeDelayIndex) {
    return writeDelayIndex < kWriteDelays.size() ? &kWriteDelays[writeDelayIndex] : nullptr;
}

}  // namespace eeprom
