// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/EepromSocketWalk.h"

#include <array>

namespace eeprom {
namespace {

using device::Level;
using device::LineStep;
using device::RegisterBit;
using device::Source;

constexpr Level kOpen = Level::Open, k0 = Level::Zero, k5 = Level::Five;

constexpr RegisterBit High(Source source, uint8_t bit) { return {source, bit, true}; }

// A 28-pin part's pins; a 24-pin part sits at the bottom of the socket, its
// pin 1 in the socket's pin 3.
constexpr std::array<std::string_view, 28> kPins{
    "A14", "A12", "A7",  "A6",  "A5",   "A4",  "A3",  "A2",  "A1", "A0",  "I/O0", "I/O1", "I/O2", "GND",
    "I/O3", "I/O4", "I/O5", "I/O6", "I/O7", "/CE", "A10", "/OE", "A11", "A9", "A8",  "A13",  "/WE",  "VCC",
};

// A0-A7 from the low-address latch, A8-A14 from the high-address register
// (its bit 6 is A14 for the parts whose write strobe is the port's control
// bit 0), the data lines from the bus register, /OE and /CE from the control
// register's bits 1 and 2, and /WE from the port's control bit 0, 1 holding
// it low.
constexpr LineStep kSteps[] = {
    {{28, "VCC", k5}, k0, {Source::ControlRegister, 7, false}},
    {{10, "A0", k5}, k0, High(Source::AddressLow, 0)},
    {{9, "A1", k5}, k0, High(Source::AddressLow, 1)},
    {{8, "A2", k5}, k0, High(Source::AddressLow, 2)},
    {{7, "A3", k5}, k0, High(Source::AddressLow, 3)},
    {{6, "A4", k5}, k0, High(Source::AddressLow, 4)},
    {{5, "A5", k5}, k0, High(Source::AddressLow, 5)},
    {{4, "A6", k5}, k0, High(Source::AddressLow, 6)},
    {{3, "A7", k5}, k0, High(Source::AddressLow, 7)},
    {{25, "A8", k5}, k0, High(Source::AddressHigh, 0)},
    {{24, "A9", k5}, k0, High(Source::AddressHigh, 1)},
    {{21, "A10", k5}, k0, High(Source::AddressHigh, 2)},
    {{23, "A11", k5}, k0, High(Source::AddressHigh, 3)},
    {{2, "A12", k5}, k0, High(Source::AddressHigh, 4)},
    {{26, "A13", k5}, k0, High(Source::AddressHigh, 5)},
    {{1, "A14", k5}, k0, High(Source::AddressHigh, 6)},
    {{11, "I/O0", k5}, kOpen, High(Source::DataLines, 0)},
    {{12, "I/O1", k5}, kOpen, High(Source::DataLines, 1)},
    {{13, "I/O2", k5}, kOpen, High(Source::DataLines, 2)},
    {{15, "I/O3", k5}, kOpen, High(Source::DataLines, 3)},
    {{16, "I/O4", k5}, kOpen, High(Source::DataLines, 4)},
    {{17, "I/O5", k5}, kOpen, High(Source::DataLines, 5)},
    {{18, "I/O6", k5}, kOpen, High(Source::DataLines, 6)},
    {{19, "I/O7", k5}, kOpen, High(Source::DataLines, 7)},
    {{22, "/OE", k5}, k0, High(Source::ControlRegister, 1)},
    {{20, "/CE", k5}, k0, High(Source::ControlRegister, 2)},
    {{27, "/WE", k5}, k0, {Source::ControlPort, 0, false}},
};

static_assert(device::BitsOnTheBoard(kSteps));

constexpr device::SocketWalk kWalk{"the 28-pin socket", kPins, 14, kSteps};

}  // namespace

const device::SocketWalk& SocketWalk() { return kWalk; }

}  // namespace eeprom
