// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/IspFamily.h"

#include "device/HexText.h"
#include "flash/Passes.h"
#include "flash/StandardFamily.h"

namespace flash::isp {
namespace {

using device::Outcome;
using standard::ReadStep;

// These mode codes, for writing and reading the lock bits and fuse, are used only by
// ProgramLockBits and Signature. The other modes come from standard.
constexpr uint16_t kWriteLockBits = 0x34;
constexpr uint16_t kWriteFuse = 0x4C;
constexpr uint16_t kReadLockBits = 0x1C;
constexpr uint16_t kReadFuse = 0x5C;

void ReadSetUp(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    // Power flag bit 0 is set before PowerOn so the supply comes on with it.
    s.SetPowerFlagBit0();
    s.PowerOn();
    s.ClearControlBit1();  // these chips want the programming voltage in every mode
    s.ControlByte = standard::kReadCode;
    // DisableDeviceOutput sends the read code with bit 3 set, so the chip does not yet drive the
    // data lines. The 12 us pause comes before the first read.
    s.DisableDeviceOutput();
    s.Delay12us();
}

// A pass that completes takes the programming voltage off before the rest
// state; one that stops at a bad byte leaves that to BoardIdle.
Outcome ReadAndRest(Job& job, PassCheck check) {
    ReadSetUp(job);
    const Outcome outcome = ReadPass(job, check, ReadStep);
    // SetControlBit1 takes the programming voltage off, and only on a pass that completed good.
    if (outcome.good) job.s.SetControlBit1();
    job.s.BoardIdle();
    return outcome;
}

Outcome BlankCheck(Job& job) { return ReadAndRest(job, PassCheck::Blank); }
Outcome Read(Job& job) { return ReadAndRest(job, PassCheck::Store); }
Outcome Verify(Job& job) { return ReadAndRest(job, PassCheck::Compare); }

Outcome Write(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.SetPowerFlagBit0();
    s.PowerOn();
    // A stop right after power-on returns before the erase pulse, so the chip is untouched.
    if (Stopped(job)) return LeftAsItWas(job);
    s.ClearControlBit1();
    // Write erases the whole chip itself with a 10 ms pulse on control bit 0, rather than through
    // standard::ChipErase, then switches to the write code.
    s.ControlByte = standard::kChipErase;
    s.SendControlByte();
    s.SetControlBit0();
    s.Delay10ms();  // the 10 ms erase pulse
    s.ClearControlBit0();
    s.ControlByte = standard::kWriteCode;
    s.SendControlByte();
    if (const Outcome programmed = ProgramPass(job, standard::ProgramByte); programmed.stopped)
        return RestAfterStop(job, programmed);
    s.ControlByte = standard::kReadCode;  // the voltage stays on, and no pause
    s.DisableDeviceOutput();
    s.Delay12us();
    StartVerifyPass(job);
    const Outcome outcome = ReadPass(job, PassCheck::Compare, ReadStep);
    if (outcome.good) s.SetControlBit1();
    s.BoardIdle();
    return outcome;
}

// Both pulses are given whenever the routine runs: a byte of 0xFF programs nothing.
ProgramBitsDone ProgramLockBits(Job& job, uint16_t programBits) {
    FlashSocket& s = job.s;
    // The lock byte is computed before power-on. With the bits at zero it is 0xFF, which programs
    // nothing.
    s.DataByte = LockDataByte(programBits);
    s.SetPowerFlagBit0();
    s.PowerOn();
    // A stop before the first pulse reports nothing programmed.
    if (Stopped(job)) return StoppedAfter(0);
    s.ClearControlBit1();
    s.ShiftOutData();
    s.ControlByte = kWriteLockBits;
    s.SendControlByte();
    s.Delay12us();
    s.SetControlBit0();
    s.Delay12us();
    s.ClearControlBit0();
    s.Delay2ms();
    // A stop between the pulses counts the lock bits but not the fuse. For example, programBits
    // 0x0B reports 0x03.
    if (Stopped(job)) return StoppedAfter(programBits & ~kIspFuse);
    s.DataByte = FuseDataByte(programBits);
    s.ShiftOutData();
    s.ControlByte = kWriteFuse;
    s.SendControlByte();
    s.Delay12us();
    s.SetControlBit0();
    s.Delay10ms();  // the fuse wants a 10 ms pulse
    s.ClearControlBit0();
    s.SetControlBit1();
    // All requested bits are reported. The filtering to what the chip has is ProgramBitsFor's,
    // done by the caller.
    return {programBits, false};
}

std::string Signature(Job& job) {
    FlashSocket& s = job.s;
    SignatureBytes bytes{};
    s.SetPowerFlagBit0();
    s.PowerOn();
    s.ClearControlBit1();
    s.ControlByte = standard::kReadSignature;
    s.DisableDeviceOutput();
    s.Delay12us();
    // Addresses 0x30 and 0x31 give bytes[0] and bytes[1]. The last, 0x31, stays presented for the
    // lock and fuse reads.
    for (uint32_t a = 0x30; a <= 0x31; ++a) {
        ReadStep(job, a);
        bytes[a - 0x30] = static_cast<uint8_t>(s.DataByte);
    }
    s.ControlByte = kReadLockBits;
    s.SendControlByte();
    s.ReadDataByte();  // at once, at the address still presented
    bytes[2] = static_cast<uint8_t>(s.DataByte);
    s.ControlByte = kReadFuse;
    s.SendControlByte();
    s.ReadDataByte();
    bytes[3] = static_cast<uint8_t>(s.DataByte);
    s.SetControlBit1();
    s.BoardIdle();
    // Lock Bit-1 comes from bit 2 of the lock byte, Bit-2 from bit 1, Bit-3 from bit 0, and the
    // ISP bit from bit 0 of the fuse byte.
    return "Signature & Program Bits Info For " + std::string(job.chip.signatureName) + "\nByte-1          " +
           device::Hex2(bytes[0]) + "\nByte-2          " + device::Hex2(bytes[1]) + "\nLock Bit-1    " +
           LockState(bytes[2], 2) + "\nLock Bit-2    " + LockState(bytes[2], 1) + "\nLock Bit-3    " + LockState(bytes[2], 0) +
           "\nISP Bit         " + LockState(bytes[3], 0);
}

Outcome Erase(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.SetPowerFlagBit0();
    s.PowerOn();
    if (Stopped(job)) return LeftAsItWas(job);
    s.ClearControlBit1();
    // Erase checks nothing itself and returns Good. EraseDevice follows it with a blank check of
    // the whole chip.
    standard::ChipErase(job);
    s.Delay12us();  // the programming voltage held past the pulse
    s.BoardIdle();
    return Outcome::Good();
}

// The order must match FamilyRoutines: blankCheck, read, verify, write, programLockBits,
// signature, erase.
constexpr FamilyRoutines kRoutines{BlankCheck, Read, Verify, Write, ProgramLockBits, Signature, Erase};

}  // namespace

// Programming a lock bit clears its data bit: Lock Bit-1 is bit 7, Bit-2 bit 6, Bit-3 bit 5. For
// example, 0x03 gives 0x3F, and the fuse bit is ignored here.
uint16_t LockDataByte(uint16_t programBits) {
    uint16_t byte = 0xFF;
    if (programBits & kLockBit1) byte &= ~0x80;
    if (programBits & kLockBit2) byte &= ~0x40;
    if (programBits & kLockBit3) byte &= ~0x20;
    return byte;
}

// The fuse is programmed by bit 0 low, so 0x08 in programBits gives 0xFE and anything else 0xFF.
uint16_t FuseDataByte(uint16_t programBits) { return programBits & kIspFuse ? 0xFE : 0xFF; }

const FamilyRoutines& Routines() { return kRoutines; }

}  // namespace flash::isp
