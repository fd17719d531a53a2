// SPDX-License-Identifier: GPL-3.0-or-later
// The programmer boards' register protocol: the program's images of the
// board's registers and the byte transfers and line operations that every
// device routine is built from. Each port write is followed by one timer tick,
// the settling gap: the next access comes no sooner than a tick after it.
#pragma once

#include <cstdint>

#include "io/LastResort.h"
#include "io/PortIo.h"
#include "io/Timer.h"

namespace io {

class Board {
public:
    Board(PortIo& port, Timer& timer) : port_(port), timer_(timer) {}

    // Board values; only their low byte is ever sent.
    uint16_t DataByte = 0;
    uint16_t AddressLow = 0;
    uint16_t AddressHigh = 0;
    uint16_t ControlByte = 0;
    uint16_t PowerFlags = 0;
    // The last bytes written to the data and control registers.
    uint16_t DataPortShadow = 0;
    uint16_t ControlPortShadow = 0;
    // The selected port; the frame sets it for each command.
    uint16_t PortBase = 0x378;

    void ShiftOutData();
    void SendAddressLow();
    void SendAddressHigh();
    // Sends AddressHigh only when the register does not hold it already: it
    // changes once every 256 bytes. After anything that may have changed the
    // register (a new command, a power-up, a pass's start) ForgetAddressHigh,
    // and the next update sends it again.
    void UpdateAddressHigh();
    void ForgetAddressHigh() { highHeld_ = -1; }
    void SendControlByte();
    void ReadDataByte();
    void ReleaseBus();
    void SetControlBit0() { WriteControl(ControlPortShadow | 0x01); }
    void ClearControlBit0() { ClearControlBits(0x01); }
    void PulseControlBit0();
    // The pulse in its two halves, for a caller that reads the clock between
    // them: still as short as the port allows.
    void StartControlPulse();
    void EndControlPulse();
    void SetControlBit1() { WriteControl(ControlPortShadow | 0x02); }
    void SetControlBit2() { WriteControl(ControlPortShadow | 0x04); }
    // Puts this program's last values back on the port, after another
    // program or the kernel has had it: the control register first, as it
    // carries the programming voltage.
    void WriteShadows();
    // Clears control-port bits; the write is followed by `settle` instead of
    // the usual tick where a line needs longer to settle (programming voltage).
    void ClearControlBits(uint16_t bits, void (Timer::*settle)() = &Timer::DelayTick);

    // The board self-test's transfers, which take the bus register apart from
    // the chip. The data register written, then read back: a port keeps what
    // was written to it, an address without a port reads 0xFF.
    uint16_t EchoDataPort(uint16_t value);
    // Shifts `DataByte` into the bus register and leaves the bus released.
    void LoadBusRegister();
    // Captures the data lines as they are now, driven by the register or not,
    // and releases the bus.
    void CaptureDataLines();
    // Shifts the register's byte out through status bit 7 into `DataByte`,
    // without capturing the data lines first.
    void ReadBusRegister();

    PortIo& Port() { return port_; }
    Timer& Delays() { return timer_; }

    // Every port write is added to `writes` while it is set; nullptr stops.
    void RecordWrites(RestWrites* writes) { recording_ = writes; }

    // Data-port bits.
    static constexpr uint16_t kSerialData = 0x01, kBusClock = 0x02, kBusHeld = 0x04, kBusCapture = 0x08,
                              kBusRelease = 0x10, kChainClock = 0x20, kHighLatch = 0x40, kControlLatch = 0x80;
    // Control-port bit of the low-address latch strobe.
    static constexpr uint16_t kLowLatchStrobe = 0x08;

private:
    void WriteData(uint16_t& v);
    void WriteControl(uint16_t value, void (Timer::*settle)() = &Timer::DelayTick);
    void ShiftBits(uint16_t& v, uint16_t byte, uint16_t clock);
    void BusShift(uint16_t& v, uint16_t byte);
    void ChainShift(uint16_t byte, uint16_t latch);
    void ShiftInThroughStatus(uint16_t& v);

    void Settle(void (Timer::*settle)());
    // Every port access goes through here, after the last write's settling gap.
    void Out(uint16_t port, uint16_t value);
    uint16_t In(uint16_t port);

    PortIo& port_;
    Timer& timer_;
    RestWrites* recording_ = nullptr;
    int highHeld_ = -1;  // what the high-address register holds; -1: not known
};

}  // namespace io
