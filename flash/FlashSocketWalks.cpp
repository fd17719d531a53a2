// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/FlashSocketWalks.h"

#include <array>

#include "flash/FlashCatalogue.h"

namespace flash {
namespace {

using device::Level;
using device::LineStep;
using device::PinLevel;
using device::RegisterBit;
using device::Source;

constexpr Level kOpen = Level::Open, k0 = Level::Zero, k5 = Level::Five, k12 = Level::Twelve;

// The board's lines common to both sockets. The supply is the control
// register's bit 7 at 0; the port's control bit 0 is the programming pulse,
// 1 holding PROG low; bit 1 at 0 applies the programming voltage; bit 2 is
// the auxiliary line, 1 at rest, which leaves the program's knowledge at the
// port's connector.
constexpr RegisterBit kSupplyOn{Source::ControlRegister, 7, false};
constexpr RegisterBit kProgHigh{Source::ControlPort, 0, false};
constexpr RegisterBit kVppOn{Source::ControlPort, 1, false};
constexpr RegisterBit kAuxLow{Source::ControlPort, 2, false};
constexpr LineStep kAuxLine{{16, "INIT, the auxiliary line", k0, true}, k5, kAuxLow};

constexpr RegisterBit High(Source source, uint8_t bit) { return {source, bit, true}; }

constexpr std::array<std::string_view, 40> kFortyPins{
    "P1.0", "P1.1", "P1.2", "P1.3", "P1.4", "P1.5", "P1.6", "P1.7", "RST", "P3.0",
    "P3.1", "P3.2", "P3.3", "P3.4", "P3.5", "P3.6", "P3.7", "XTAL2", "XTAL1", "GND",
    "P2.0", "P2.1", "P2.2", "P2.3", "P2.4", "P2.5", "P2.6", "P2.7", "/PSEN", "ALE/PROG",
    "EA/VPP", "P0.7", "P0.6", "P0.5", "P0.4", "P0.3", "P0.2", "P0.1", "P0.0", "VCC",
};

// A0-A7 on P1 from the low-address latch, A8-A13 on P2.0-P2.5 from the
// high-address register, whose bits 6 and 7 carry the A14 of the 89C55 (P3.0)
// and of the 89C55WD and 89C51RC (P3.4); the data lines on P0; the mode pins
// from the control register.
constexpr LineStep kFortySteps[] = {
    {{40, "VCC", k5}, k0, kSupplyOn, std::nullopt, PinLevel{31, "EA/VPP", k5}},
    {{31, "EA/VPP", k12}, k0, kVppOn},
    kAuxLine,
    {{1, "A0", k5}, k0, High(Source::AddressLow, 0)},
    {{2, "A1", k5}, k0, High(Source::AddressLow, 1)},
    {{3, "A2", k5}, k0, High(Source::AddressLow, 2)},
    {{4, "A3", k5}, k0, High(Source::AddressLow, 3)},
    {{5, "A4", k5}, k0, High(Source::AddressLow, 4)},
    {{6, "A5", k5}, k0, High(Source::AddressLow, 5)},
    {{7, "A6", k5}, k0, High(Source::AddressLow, 6)},
    {{8, "A7", k5}, k0, High(Source::AddressLow, 7)},
    {{21, "A8", k5}, k0, High(Source::AddressHigh, 0)},
    {{22, "A9", k5}, k0, High(Source::AddressHigh, 1)},
    {{23, "A10", k5}, k0, High(Source::AddressHigh, 2)},
    {{24, "A11", k5}, k0, High(Source::AddressHigh, 3)},
    {{25, "A12", k5}, k0, High(Source::AddressHigh, 4)},
    {{26, "A13", k5}, k0, High(Source::AddressHigh, 5)},
    {{10, "P3.0, A14 of the 89C55", k5}, k0, High(Source::AddressHigh, 6)},
    {{14, "P3.4, A14 of the 89C55WD and 89C51RC", k5}, k0, High(Source::AddressHigh, 7)},
    {{39, "D0", k5}, kOpen, High(Source::DataLines, 0)},
    {{38, "D1", k5}, kOpen, High(Source::DataLines, 1)},
    {{37, "D2", k5}, kOpen, High(Source::DataLines, 2)},
    {{36, "D3", k5}, kOpen, High(Source::DataLines, 3)},
    {{35, "D4", k5}, kOpen, High(Source::DataLines, 4)},
    {{34, "D5", k5}, kOpen, High(Source::DataLines, 5)},
    {{33, "D6", k5}, kOpen, High(Source::DataLines, 6)},
    {{32, "D7", k5}, kOpen, High(Source::DataLines, 7)},
    {{27, "P2.6", k5}, k0, High(Source::ControlRegister, 4)},
    {{28, "P2.7", k5}, k0, High(Source::ControlRegister, 3)},
    {{13, "P3.3", k5}, k0, High(Source::ControlRegister, 2)},
    {{16, "P3.6", k5}, k0, High(Source::ControlRegister, 5)},
    {{17, "P3.7", k5}, k0, High(Source::ControlRegister, 6)},
    {{30, "ALE/PROG", k5}, k0, kProgHigh},
};

constexpr std::array<std::string_view, 20> kTwentyPins{
    "RST/VPP", "P3.0", "P3.1", "XTAL2", "XTAL1", "P3.2/PROG", "P3.3", "P3.4", "P3.5", "GND",
    "P3.7",    "P1.0", "P1.1", "P1.2",  "P1.3",  "P1.4",      "P1.5", "P1.6", "P1.7", "VCC",
};

// The high-address register's bit 1 holds RST/VPP at ground (the chip's
// counter restarts as it is released) and its bit 0 is XTAL1, the counter's
// clock; the data lines reach P1 in mirrored order, bus line 7 at P1.0.
constexpr RegisterBit kResetReleased{Source::AddressHigh, 1, false};

constexpr LineStep kTwentySteps[] = {
    {{20, "VCC", k5}, k0, kSupplyOn},
    {{1, "RST/VPP", k12}, k0, kVppOn, kResetReleased},
    kAuxLine,
    {{1, "RST/VPP, the reset released", k5}, k0, kResetReleased},
    {{5, "XTAL1", k5}, k0, High(Source::AddressHigh, 0)},
    {{12, "P1.0", k5}, kOpen, High(Source::DataLines, 7)},
    {{13, "P1.1", k5}, kOpen, High(Source::DataLines, 6)},
    {{14, "P1.2", k5}, kOpen, High(Source::DataLines, 5)},
    {{15, "P1.3", k5}, kOpen, High(Source::DataLines, 4)},
    {{16, "P1.4", k5}, kOpen, High(Source::DataLines, 3)},
    {{17, "P1.5", k5}, kOpen, High(Source::DataLines, 2)},
    {{18, "P1.6", k5}, kOpen, High(Source::DataLines, 1)},
    {{19, "P1.7", k5}, kOpen, High(Source::DataLines, 0)},
    {{7, "P3.3", k5}, k0, High(Source::ControlRegister, 1)},
    {{8, "P3.4", k5}, k0, High(Source::ControlRegister, 3)},
    {{9, "P3.5", k5}, k0, High(Source::ControlRegister, 2)},
    {{11, "P3.7", k5}, k0, High(Source::ControlRegister, 4)},
    {{6, "P3.2/PROG", k5}, k0, kProgHigh},
};

static_assert(device::BitsOnTheBoard(kFortySteps) && device::BitsOnTheBoard(kTwentySteps));

constexpr device::SocketWalk kFortyPinWalk{
    "the 40-pin socket", kFortyPins, 20, kFortySteps,
    "The 20-pin socket has a walk of its own, with a 20-pin device chosen (89C1051, 89C1051U, 89C2051, 89C4051)."};
constexpr device::SocketWalk kTwentyPinWalk{
    "the 20-pin socket", kTwentyPins, 10, kTwentySteps,
    "The 40-pin socket has a walk of its own, with a 40-pin device chosen (89C51, 89C52, 89S53, ...)."};

}  // namespace

const device::SocketWalk& FortyPinWalk() { return kFortyPinWalk; }
const device::SocketWalk& TwentyPinWalk() { return kTwentyPinWalk; }

const device::SocketWalk& SocketWalkFor(uint16_t deviceType) {
    const DeviceEntry* device = FindDevice(deviceType);
    return device && device->family == Family::TwentyPin ? kTwentyPinWalk : kFortyPinWalk;
}

}  // namespace flash
