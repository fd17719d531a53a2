// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/EepromSocket.h"

namespace eeprom {
namespace {

// The control register's enable bits are active low: setting a bit switches its function off, and
// clearing it switches it on.
constexpr uint16_t kOutputEnableOff = 0x02;  // ControlByte bit 1, active low
constexpr uint16_t kChipEnableOff = 0x04;    // ControlByte bit 2, active low
constexpr uint16_t kSupplyOff = 0x80;        // PowerFlags bit 7
constexpr uint16_t kA11Strobe = 0x08;        // AddressHigh bit 3 in WeOnA11: 1 = inactive
constexpr uint16_t kA14Position = 0x40;      // AddressHigh bit 6: A14, or the strobe in WeOnA14

// The three schemes: the line the strobe is on, and where A14 travels.
struct SchemeOps {
    // For each scheme, prepareWriteLine puts the strobe line at rest and presentAddress drives an
    // address with the strobe left inactive. startWrite and endWrite then drive the strobe's fall
    // and rise.
    void (*prepareWriteLine)(EepromSocket&);
    void (*presentAddress)(EepromSocket&, uint32_t);
    void (*startWrite)(EepromSocket&);
    void (*endWrite)(EepromSocket&);
};

// Address bits 8 and up go to AddressHigh, ORed with highBits. For example, 0x1234 with kA11Strobe
// gives AddressLow 0x34 and AddressHigh 0x12 | 0x08 = 0x1A.
void LowAndHigh(EepromSocket& s, uint32_t address, uint16_t highBits) {
    s.AddressLow = address & 0xFF;
    s.AddressHigh = static_cast<uint16_t>((address >> 8) | highBits);
}

// The strobe rides on the high register's bit 3, which is cleared for the fall and set for the
// rise. It is held set whenever an address is presented.
constexpr SchemeOps kWeOnA11{
    [](EepromSocket& s) {
        s.AddressHigh = kA11Strobe;
        s.SendAddressHigh();
    },
    [](EepromSocket& s, uint32_t a) {
        LowAndHigh(s, a, kA11Strobe);
        s.SendAddressLow();
        s.UpdateAddressHigh();
    },
    [](EepromSocket& s) {
        s.AddressHigh &= ~kA11Strobe;
        s.SendAddressHigh();
    },
    [](EepromSocket& s) {
        s.AddressHigh |= kA11Strobe;
        s.SendAddressHigh();
    },
};

// The high register carries only address bits here, and the strobe is the port's control pulse.
constexpr SchemeOps kWeOnStrobe{
    [](EepromSocket& s) { s.ClearControlBit0(); },
    [](EepromSocket& s, uint32_t a) {
        LowAndHigh(s, a, 0);
        s.SendAddressLow();
        s.UpdateAddressHigh();
    },
    [](EepromSocket& s) { s.StartControlPulse(); },
    [](EepromSocket& s) { s.EndControlPulse(); },
};

constexpr SchemeOps kWeOnA14{
    [](EepromSocket& s) {
        s.AddressHigh = kA14Position;
        s.SendAddressHigh();
    },
    [](EepromSocket& s, uint32_t a) {
        LowAndHigh(s, a, 0);
        // For example, 0x4123 has bit 14 set, so control bit 0 is cleared; 0x0123 sets it.
        if (a & 0x4000)
            s.ClearControlBit0();  // A14 travels on control bit 0, inverted
        else
            s.SetControlBit0();
        // Bit 6 is forced to 1 whatever the address's bit 14 is, since in this scheme it holds the
        // strobe, not A14.
        s.AddressHigh |= kA14Position;  // the strobe's position, inactive
        s.SendAddressLow();
        s.UpdateAddressHigh();
    },
    [](EepromSocket& s) {
        s.AddressHigh &= ~kA14Position;
        s.SendAddressHigh();
    },
    [](EepromSocket& s) {
        s.AddressHigh |= kA14Position;
        s.SendAddressHigh();
    },
};

// By Scheme, in its order.
constexpr SchemeOps kSchemes[] = {kWeOnA11, kWeOnStrobe, kWeOnA14};

const SchemeOps& OpsOf(Scheme scheme) { return kSchemes[static_cast<int>(scheme)]; }

}  // namespace

void EepromSocket::DisableDeviceOutput() {
    ControlByte |= kOutputEnableOff;
    SendControlByte();
}

void EepromSocket::EnableDeviceOutput() {
    ControlByte &= ~kOutputEnableOff;
    SendControlByte();
}

void EepromSocket::DeselectDevice() {
    ControlByte |= kChipEnableOff;
    SendControlByte();
}

void EepromSocket::SelectDevice() {
    ControlByte &= ~kChipEnableOff;
    SendControlByte();
}

// The high address is forgotten and the bus released before the supply is switched on, and a
// half-second wait follows before any access.
void EepromSocket::PowerOn() {
    ForgetAddressHigh();
    ReleaseBus();
    PowerFlags &= ~kSupplyOff;
    ClearControlBit0();
    SendControlByte();
    Delay500ms();
}

void EepromSocket::PowerOff() {
    PowerFlags |= kSupplyOff;
    ClearControlBit0();
    SendControlByte();
    SetControlBit0();
}

// Every register is zeroed and sent before the bus is released and the supply is cut, and control
// bit 0 is left set at the end.
void EepromSocket::BoardIdle() {
    AddressLow = 0;
    AddressHigh = 0;
    ControlByte = 0;
    SetControlBit1();
    SendAddressLow();
    SendAddressHigh();
    SendControlByte();
    SetControlBit2();
    ReleaseBus();
    PowerOff();
    SetControlBit0();
}

void EepromSocket::PrepareWriteLine() { OpsOf(SignalScheme).prepareWriteLine(*this); }
void EepromSocket::PresentAddress(uint32_t address) { OpsOf(SignalScheme).presentAddress(*this, address); }
void EepromSocket::PulseWrite() {
    StartWrite();
    EndWrite();
}
void EepromSocket::StartWrite() { OpsOf(SignalScheme).startWrite(*this); }
void EepromSocket::EndWrite() { OpsOf(SignalScheme).endWrite(*this); }

}  // namespace eeprom
