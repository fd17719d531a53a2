// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/TwentyPinFamily.h"

#include <utility>

#include "device/HexText.h"
#include "flash/Passes.h"

namespace flash::twentypin {
namespace {

using device::Outcome;

constexpr uint16_t kReadCode = 0x14;
constexpr uint16_t kWriteCode = 0x1C;
constexpr uint16_t kChipErase = 0x02;
constexpr uint16_t kReadSignature = 0x00;

// CounterStart puts the counter at address 0, since ReadStep ignores the address it is given;
// NextByte then clocks the counter after each byte so it tracks the loop's address.
Outcome ReadAndRest(Job& job, PassCheck check) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    CounterStart(job);
    s.ControlByte = kReadCode;
    s.SendControlByte();
    const Outcome outcome = ReadPass(job, check, ReadStep, NextByte);
    s.BoardIdle();
    return outcome;
}

Outcome BlankCheck(Job& job) { return ReadAndRest(job, PassCheck::Blank); }
Outcome Read(Job& job) { return ReadAndRest(job, PassCheck::Store); }
Outcome Verify(Job& job) { return ReadAndRest(job, PassCheck::Compare); }

Outcome Write(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.SetPowerFlagBit0();
    CounterStart(job);
    if (Stopped(job)) return LeftAsItWas(job);
    ChipErase(job);
    s.ControlByte = kWriteCode;
    s.SendControlByte();
    // NextByte runs after every address, 0xFF bytes included, so the counter stays equal to the
    // loop index even where nothing is programmed.
    if (const Outcome programmed = ProgramPass(job, ProgramByte, NextByte); programmed.stopped)
        return RestAfterStop(job, programmed);
    // The counter back to 0, the supply staying on.
    s.SetControlBit1();
    // Reset is held through the 500 ms wait and released only after it, so the verify pass starts
    // again at address 0.
    s.AssertReset();
    s.ClockLow();
    s.Delay500ms();
    if (Stopped(job)) return LeftUnverified(job);
    s.ReleaseReset();
    s.ClearControlBit0();
    s.ControlByte = kReadCode;
    s.SendControlByte();
    StartVerifyPass(job);
    const Outcome outcome = ReadPass(job, PassCheck::Compare, ReadStep, NextByte);
    s.BoardIdle();
    return outcome;
}

// Only Bit-1 and Bit-2 are programmed here, each a 100 us pulse with no settling delay before it.
constexpr std::pair<uint16_t, uint16_t> kLockModes[] = {{kLockBit1, 0x1E}, {kLockBit2, 0x0A}};

ProgramBitsDone ProgramLockBits(Job& job, uint16_t programBits) {
    FlashSocket& s = job.s;
    uint16_t done = 0;
    s.SetPowerFlagBit0();
    CounterStart(job);
    if (Stopped(job)) return StoppedAfter(done);
    s.ClearControlBit1();
    for (const auto& [bit, mode] : kLockModes) {
        if (!(programBits & bit)) continue;
        if (Stopped(job)) return StoppedAfter(done);
        s.ControlByte = mode;
        s.SendControlByte();
        s.SetControlBit0();
        s.Delay100us();  // a 100 us pulse
        s.ClearControlBit0();
        s.Delay2ms();
        done |= bit;
    }
    s.SetControlBit1();
    return {done, false};
}

// Reads the bytes at counter positions 0 and 1 only; bytes 2 and 3 stay 0 and the report has no
// Byte-3 line.
std::string Signature(Job& job) {
    FlashSocket& s = job.s;
    SignatureBytes bytes{};
    CounterStart(job);
    s.ControlByte = kReadSignature;
    s.SendControlByte();
    for (size_t i = 0; i < 2; ++i) {
        s.ReadDataByteReversed();
        bytes[i] = static_cast<uint8_t>(s.DataByte);
        s.AdvanceAddress();
    }
    s.BoardIdle();
    return "Signature Bytes Info For " + std::string(job.chip.signatureName) + "\nByte-1  = " + device::Hex2(bytes[0]) +
           "\nByte-2  = " + device::Hex2(bytes[1]);
}

Outcome Erase(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.SetPowerFlagBit0();
    CounterStart(job);
    if (Stopped(job)) return LeftAsItWas(job);
    ChipErase(job);
    s.Delay12us();  // the programming voltage held past the pulse
    s.BoardIdle();
    return Outcome::Good();
}

constexpr FamilyRoutines kRoutines{BlankCheck, Read, Verify, Write, ProgramLockBits, Signature, Erase};

}  // namespace

// Every routine here relies on this order: reset and clock low are set before the supply comes on,
// and reset is released last, so the first read or program acts on address 0.
void CounterStart(Job& job) {
    FlashSocket& s = job.s;
    s.AssertReset();
    s.ClockLow();
    s.PowerOn();
    s.ReleaseReset();  // the counter now points at address 0
}

// The counter holds the address: the step reads whatever it points at.
void ReadStep(Job& job, uint32_t) { job.s.ReadDataByteReversed(); }

// The same pulse as the standard family's erase, in this family's erase mode; the programming
// voltage stays on for the caller.
void ChipErase(Job& job) {
    FlashSocket& s = job.s;
    s.ControlByte = kChipErase;
    s.SendControlByte();
    s.ClearControlBit1();  // programming voltage on
    s.Delay12us();
    s.SetControlBit0();
    s.Delay10ms();
    s.ClearControlBit0();
}

// The address only indexes the image; the chip takes the byte wherever the counter points, and the
// data goes out mirrored to match the reversed pins.
void ProgramByte(Job& job, uint32_t address) {
    FlashSocket& s = job.s;
    s.DataByte = job.image[address];
    s.ShiftOutDataReversed();
    s.SetControlBit0();
    s.Delay12us();         // PROG low 1 to 110 us: a fast port's write and tick alone are shorter
    s.ClearControlBit0();
    s.Delay2ms();
}

// One clock, one address: the passes call it once per address, and an extra or missing call would
// shift every byte after it.
void NextByte(Job& job) { job.s.AdvanceAddress(); }

const FamilyRoutines& Routines() { return kRoutines; }

}  // namespace flash::twentypin
