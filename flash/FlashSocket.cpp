// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/FlashSocket.h"

#include "flash/FlashCatalogue.h"

namespace flash {
namespace {

constexpr uint16_t kOutputsOff = 0x08;   // ControlByte bit 3: P2.7 (40 pins)
constexpr uint16_t kSupplyOff = 0x80;    // PowerFlags bit 7
constexpr uint16_t kCounterClock = 0x01; // AddressHigh bits on the 20-pin socket
// Reset is AddressHigh bit 1. ClockLow and AdvanceAddress touch only bit 0, so a held or released
// reset survives the counter clocks.
constexpr uint16_t kResetHeld = 0x02;

}  // namespace

void FlashSocket::EnableDeviceOutput() {
    // Only bit 3 changes, so the mode bits the caller left in ControlByte go out again with it.
    ControlByte &= ~kOutputsOff;
    SendControlByte();
}

void FlashSocket::DisableDeviceOutput() {
    ControlByte |= kOutputsOff;
    SendControlByte();
}

// Only this clear passes a delay (100 us) to ClearControlBits, so the programming voltage has
// settled before the next step. ClearControlBit2 returns at once.
void FlashSocket::ClearControlBit1() { board_.ClearControlBits(0x02, &io::Timer::Delay100us); }

void FlashSocket::ClearControlBit2() { board_.ClearControlBits(0x04); }

// Bit n moves to bit 7-n, so 0x01 becomes 0x80 and 0x0F becomes 0xF0. Any bits above 7 are
// dropped.
void FlashSocket::ReverseDataBits() {
    uint16_t mirrored = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (DataByte & (1u << bit)) mirrored |= static_cast<uint16_t>(0x80u >> bit);
    DataByte = mirrored;
}

void FlashSocket::ReadDataByteReversed() {
    ReadDataByte();
    ReverseDataBits();
}

// The mirror runs first, so DataByte afterwards holds the mirrored value, not the one the caller
// set.
void FlashSocket::ShiftOutDataReversed() {
    ReverseDataBits();
    ShiftOutData();
}

void FlashSocket::ClockLow() {
    AddressHigh &= ~kCounterClock;
    SendAddressHigh();
}

void FlashSocket::AssertReset() {
    AddressHigh |= kResetHeld;
    SendAddressHigh();
}

void FlashSocket::ReleaseReset() {
    AddressHigh &= ~kResetHeld;
    SendAddressHigh();
}

// This is one full pulse, high then low, so each call steps the counter once and leaves the clock
// low.
void FlashSocket::AdvanceAddress() {
    AddressHigh |= kCounterClock;
    SendAddressHigh();
    AddressHigh &= ~kCounterClock;
    SendAddressHigh();
}

void FlashSocket::SetPowerFlagBit0() {
    PowerFlags |= 0x01;
    SendControlByte();
}

// The supply comes on with the mode bits ControlByte holds; after BoardIdle that is 0x01.
void FlashSocket::PowerOn() {
    // The cached high address and the bus are dealt with before the supply bit is cleared. The 500
    // ms pause then lets the supply settle before control bit 0 is cleared.
    ForgetAddressHigh();
    ReleaseBus();
    PowerFlags &= ~kSupplyOff;
    SendControlByte();
    Delay500ms();
    ClearControlBit0();
}

void FlashSocket::PowerOff() {
    PowerFlags |= kSupplyOff;
    SendControlByte();
}

void FlashSocket::BoardIdle() {
    // A DeviceType outside the catalogue gets the 40-pin rest state (AddressHigh 0). The registers
    // are set in memory, sent, then the control bits and bus follow, and the supply goes off last.
    const DeviceEntry* device = FindDevice(DeviceType);
    AddressLow = 0;
    AddressHigh = device && device->family == Family::TwentyPin ? kResetHeld : 0;  // the 20-pin chip held in reset
    ControlByte = 0;
    SetControlBit1();
    SendAddressLow();
    SendAddressHigh();
    SendControlByte();
    SetControlBit0();
    SetControlBit2();
    ReleaseBus();
    PowerOff();
}

}  // namespace flash
