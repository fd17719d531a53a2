// SPDX-License-Identifier: GPL-3.0-or-later
// The pass of Write and Erase that changes the chip, by how the part writes:
// - a byte per write cycle (the parts without pages);
// - a page per write cycle (the 28C256): the window's bytes of each page
//   loaded one after the other within the part's byte-load window;
// - a whole sector per write cycle (the 29C256): the bytes of the sector
//   outside the window read from the chip first and loaded with it, so that
//   nothing outside the window changes; each sector read back after its cycle
//   and loaded again, at most twice, if it did not take.
// Each cycle ends with the fixed delay chosen, after which one read tells
// whether the part is still busy (the delay is too short for it: the pass ends
// there), or, with Auto, with data polling. Before the first page or sector
// cycle the port is timed with a load the part ignores, and a port too slow for
// the loads is refused before anything is written.
// A pass's first cycle is watched: a socket where no part begins the cycle,
// or a part that takes none of its bytes (most likely protected), ends the
// pass there.
// A stop request ends the pass before its next byte, page or sector cycle (the
// chip as it was before the first), with the board as it was left; the caller
// rests it.
#pragma once

#include <cstdint>
#include <span>

#include "device/Outcome.h"
#include "eeprom/ByteCounter.h"
#include "eeprom/EepromRoutines.h"

namespace eeprom {

// How long a page-mode part waits for the next byte of a page after the last
// one's strobe: past it, the write cycle starts with what was loaded.
inline constexpr uint64_t kByteLoadWindowNs = 150'000;

// Loads `bytes` (buffer entries; their low byte is written) to the device from
// `first` on, and sees each write cycle end.
device::Outcome ProgramPass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter);

// Loads a software data protection sequence, timed and checked against the
// byte-load window as a page load is, and sees its write cycle end: by the
// toggle bit with Auto, else after the fixed delay, which must cover it.
device::Outcome ProtectionPass(Job& job, std::span<const ProtectionLoad> sequence);

}  // namespace eeprom
