// SPDX-License-Identifier: GPL-3.0-or-later
// What both sockets share: the board values by the names the routines use,
// and the register operations and waits they are written in.
#pragma once

#include <cstdint>

#include "device/Progress.h"
#include "io/Unitio.h"

namespace device {

class BoardSocket {
public:
    explicit BoardSocket(io::Board& board)
        : DataByte(board.DataByte), AddressLow(board.AddressLow), AddressHigh(board.AddressHigh),
          ControlByte(board.ControlByte), PowerFlags(board.PowerFlags), board_(board) {}

    uint16_t& DataByte;
    uint16_t& AddressLow;
    uint16_t& AddressHigh;
    uint16_t& ControlByte;
    uint16_t& PowerFlags;

    // The register operations.
    void ShiftOutData() { board_.ShiftOutData(); }
    void LoadBusRegister() { board_.LoadBusRegister(); }
    void SendAddressLow() { board_.SendAddressLow(); }
    void SendAddressHigh() { board_.SendAddressHigh(); }
    void UpdateAddressHigh() { board_.UpdateAddressHigh(); }
    void ForgetAddressHigh() { board_.ForgetAddressHigh(); }
    void SendControlByte() { board_.SendControlByte(); }
    void ReadDataByte() { board_.ReadDataByte(); }
    void ReleaseBus() { board_.ReleaseBus(); }
    void SetControlBit0() { board_.SetControlBit0(); }
    void ClearControlBit0() { board_.ClearControlBit0(); }
    void PulseControlBit0() { board_.PulseControlBit0(); }
    void StartControlPulse() { board_.StartControlPulse(); }
    void EndControlPulse() { board_.EndControlPulse(); }
    void SetControlBit1() { board_.SetControlBit1(); }
    void SetControlBit2() { board_.SetControlBit2(); }

    // The waits.
    void Delay12us() { board_.Delays().Delay12us(); }
    void Delay100us() { board_.Delays().Delay100us(); }
    void Delay2ms() { board_.Delays().Delay2ms(); }
    void Delay10ms() { board_.Delays().Delay10ms(); }
    void Delay500ms() { board_.Delays().Delay500ms(); }
    // False when a stop cut it short.
    bool Delay150ms() { return board_.Delays().DelayIn10msParts(15); }
    void DelayWrite(uint16_t ticks) { board_.Delays().DelayWrite(ticks); }
    uint64_t ClockNow() { return board_.Delays().Now(); }

    // While one lives, the long waits end within 10 ms of a stop `progress`
    // asks for; the routine sees the stop at its next step.
    class StoppableWaits {
    public:
        StoppableWaits(io::Timer& timer, const ProgressSink& progress) : timer_(timer) {
            timer.StopLongWaitsWhen([&progress] { return progress.StopRequested(); });
        }
        ~StoppableWaits() { timer_.StopLongWaitsWhen({}); }
        StoppableWaits(const StoppableWaits&) = delete;
        StoppableWaits& operator=(const StoppableWaits&) = delete;

    private:
        io::Timer& timer_;
    };
    StoppableWaits WaitsStopOn(const ProgressSink& progress) { return StoppableWaits(board_.Delays(), progress); }

protected:
    io::Board& board_;
};

}  // namespace device
