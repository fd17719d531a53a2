// SPDX-License-Identifier: GPL-3.0-or-later
// What Quillon knows of each EEPROM it programs, and the byte-write delays the
// user can choose. The device index is DeviceType, the cboType position.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace eeprom {

// Which socket line carries the write strobe.
enum class Scheme { WeOnA11, WeOnStrobe, WeOnA14 };

// One routine per slot and operation; B, C and D differ only by size.
enum class Slot { A, B, C, D, E };

struct DeviceEntry {
    std::string_view listText;  // cboType item
    std::string_view chip;      // the part's own name
    uint16_t size;              // DeviceSize; also the size class of the address fields
    Scheme scheme;
    Slot slot;
    bool forcesLongDelay;       // choosing it selects the 10 msec write delay
    // How the part writes, by its datasheet.
    uint8_t pageBytes;          // bytes one write cycle takes (A6 up fixed); 1: no page mode
    bool wholeSector;           // each cycle reprograms its whole page: bytes not loaded are lost
    uint8_t writeCycleMs;       // the longest write cycle of the parts sold under the name
    bool softwareProtection;    // takes the data protection sequences (its later makers' parts)
};

// One load of a software data protection sequence: its address as a 32 KB
// part decodes it (a smaller part takes the address lines it has) and its data.
struct ProtectionLoad {
    uint16_t address;
    uint8_t data;
};

// Loaded each within the byte-load window of the last; none of their bytes
// goes into the array. The enable sequence also opens every write of a
// protected part, followed in the same load by the bytes to write.
std::span<const ProtectionLoad> EnableProtection();
std::span<const ProtectionLoad> DisableProtection();

struct WriteDelay {
    std::string_view listText;  // cboWriteDelay item
    uint16_t ticks;             // WriteDelayTicks, 1193182 Hz timer ticks; kPolledTicks for Auto
};

// "Auto": no fixed wait; each write cycle ends when the part says it is done.
inline constexpr uint16_t kPolledTicks = 0;

std::span<const DeviceEntry> Catalogue();
const DeviceEntry* FindDevice(uint16_t deviceType);

std::span<const WriteDelay> WriteDelays();
const WriteDelay* FindWriteDelay(uint16_t writeDelayIndex);

inline constexpr uint16_t kLongDelayIndex = 4;  // "  10 msec"
inline constexpr uint16_t kAutoDelayIndex = 5;  // "Auto"

// How long a write cycle may run before the part is given up on: its longest
// cycle and half again, for a part at the edge of its supply or temperature.
inline uint64_t WriteCycleTimeoutNs(const DeviceEntry& device) { return device.writeCycleMs * 1'500'000ull; }

}  // namespace eeprom
