// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/WdFamily.h"

#include <utility>

#include "device/HexText.h"
#include "flash/Passes.h"

namespace flash::wd {
namespace {

using device::Outcome;

constexpr uint16_t kReadCode = 0x60;
constexpr uint16_t kWriteCode = 0x6C;
constexpr uint16_t kChipErase = 0x14;
constexpr uint16_t kReadSignature = 0x00;
constexpr uint16_t kReadLockBits = 0x38;

// Unlike the standard family, the read mode is sent once and the output is not toggled per byte,
// so ReadStep only presents the address and reads.
void ReadSetUp(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.PowerOn();
    s.ControlByte = kReadCode;  // for the whole pass
    s.SendControlByte();
    s.Delay12us();
}

Outcome ReadAndRest(Job& job, PassCheck check) {
    ReadSetUp(job);
    const Outcome outcome = ReadPass(job, check, ReadStep);
    job.s.BoardIdle();
    return outcome;
}

Outcome BlankCheck(Job& job) { return ReadAndRest(job, PassCheck::Blank); }
Outcome Read(Job& job) { return ReadAndRest(job, PassCheck::Store); }
Outcome Verify(Job& job) { return ReadAndRest(job, PassCheck::Compare); }

Outcome Write(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    // EraseTwice has already idled the board on a stop, so its outcome is returned as it is.
    if (const Outcome erased = EraseTwice(job); erased.stopped) return erased;
    s.SetControlBit2();
    s.SetPowerFlagBit0();
    s.PowerOn();
    // The chip is blank by now, so a stop before programming is reported as such.
    if (Stopped(job)) return LeftBlank(job);
    s.ControlByte = kWriteCode;
    s.SendControlByte();
    s.ClearControlBit1();
    s.Delay12us();
    if (const Outcome programmed = ProgramPass(job, ProgramByte); programmed.stopped)
        return RestAfterStop(job, programmed);
    s.SetControlBit1();
    s.Delay500ms();  // the supply stays on
    if (Stopped(job)) return LeftUnverified(job);
    s.ControlByte = kReadCode;
    s.SendControlByte();
    s.Delay12us();
    StartVerifyPass(job);
    const Outcome outcome = ReadPass(job, PassCheck::Compare, ReadStep);
    s.BoardIdle();
    return outcome;
}

constexpr std::pair<uint16_t, uint16_t> kLockModes[] = {{kLockBit1, 0x7C}, {kLockBit2, 0x1C}, {kLockBit3, 0x34}};

// The same contract as the standard family's, but control bit 2 is cleared for the pulses and set
// again at the end, and each pulse is 100 us with no 2 ms wait; a stop returns with bit 2 still
// clear.
ProgramBitsDone ProgramLockBits(Job& job, uint16_t programBits) {
    FlashSocket& s = job.s;
    uint16_t done = 0;
    s.ClearControlBit2();
    s.SetPowerFlagBit0();
    s.PowerOn();
    if (Stopped(job)) return StoppedAfter(done);
    s.ClearControlBit1();
    for (const auto& [bit, mode] : kLockModes) {
        if (!(programBits & bit)) continue;
        if (Stopped(job)) return StoppedAfter(done);
        s.ControlByte = mode;
        s.SendControlByte();
        s.Delay12us();
        s.SetControlBit0();
        s.Delay100us();
        s.ClearControlBit0();
        done |= bit;
    }
    s.SetControlBit2();
    s.SetControlBit1();
    return {done, false};
}

std::string Signature(Job& job) {
    FlashSocket& s = job.s;
    SignatureBytes bytes{};
    s.PowerOn();
    s.ControlByte = kReadSignature;
    s.SendControlByte();
    s.Delay12us();
    for (uint16_t i = 0; i < 3; ++i) {  // at 0x000, 0x100 and 0x200
        s.AddressLow = 0;
        s.AddressHigh = i;
        s.SendAddressLow();
        s.SendAddressHigh();
        s.Delay12us();
        s.ReadDataByte();
        bytes[i] = static_cast<uint8_t>(s.DataByte);
    }
    // A fourth read in lock-bit mode; bits 2, 3 and 4 of it are reported as Lock Bit-1 to -3, so
    // 0xEF reads Lock Bit-3 ON and the other two OFF.
    s.ControlByte = kReadLockBits;
    s.SendControlByte();
    s.Delay12us();
    s.ReadDataByte();
    bytes[3] = static_cast<uint8_t>(s.DataByte);
    s.BoardIdle();
    // The Byte-1 and Byte-2 lines still end in two hex digits, so SignatureOfReport parses this
    // report like the other families'.
    return "Signature & Program Bits Info For " + std::string(job.chip.signatureName) + "\nByte-1         " +
           device::Hex2(bytes[0]) + "\nByte-2         " + device::Hex2(bytes[1]) + "\nByte-3         " +
           device::Hex2(bytes[2]) + "\nLock Bit-1    " + LockState(bytes[3], 2) + "\nLock Bit-2    " + LockState(bytes[3], 3) +
           "\nLock Bit-3    " + LockState(bytes[3], 4);
}

Outcome Erase(Job& job) {
    device::ShowPassStart(job.progress);
    // EraseTwice idles the board after each pass, so nothing more is needed here.
    return EraseTwice(job);
}

constexpr FamilyRoutines kRoutines{BlankCheck, Read, Verify, Write, ProgramLockBits, Signature, Erase};

}  // namespace

// Address bit 14 moves to register bit 7; register bit 6 stays 0.
void PresentAddress(Job& job, uint32_t address) {
    FlashSocket& s = job.s;
    s.AddressLow = address & 0xFF;
    const uint16_t high = static_cast<uint16_t>(address >> 8);
    // For example, address 0x4123 gives high 0x41 and register value 0x81; address 0x2123 keeps
    // 0x21.
    s.AddressHigh = high & 0x40 ? ((high | 0x80) & 0xBF) : high;
    s.SendAddressLow();
    s.UpdateAddressHigh();
}

void ReadStep(Job& job, uint32_t address) {
    PresentAddress(job, address);
    job.s.Delay12us();
    job.s.ReadDataByte();
}

// Each pass: a short erase pulse, 150 ms, and the supply cycled. Only the
// second pass run in full leaves the chip blank; a stop before the first
// pulse leaves it as it was, one after it partly erased.
Outcome EraseTwice(Job& job) {
    FlashSocket& s = job.s;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass powers up afresh because the one before it ended with BoardIdle.
        s.ClearControlBit2();
        s.SetPowerFlagBit0();
        s.PowerOn();
        if (Stopped(job)) return pass == 0 ? LeftAsItWas(job) : LeftPartlyErased(job);
        s.ControlByte = kChipErase;
        s.SendControlByte();
        s.ClearControlBit1();
        s.Delay12us();
        s.PulseControlBit0();
        // A stop that cuts the 150 ms short leaves the chip partly erased, even in the second
        // pass.
        const bool cycleRan = s.Delay150ms();  // the erase cycle, unless a stop cuts it short
        s.SetControlBit1();
        s.BoardIdle();
        if (!cycleRan) return LeftPartlyErased(job);
        // Chips flagged erasePause wait a further 500 ms after each pass, before the stop check.
        if (job.chip.erasePause) s.Delay500ms();
        if (Stopped(job)) return pass == 0 ? LeftPartlyErased(job) : LeftBlank(job);
    }
    return Outcome::Good();
}

void ProgramByte(Job& job, uint32_t address) {
    FlashSocket& s = job.s;
    PresentAddress(job, address);
    s.DataByte = job.image[address];
    s.ShiftOutData();
    s.Delay12us();
    s.PulseControlBit0();
    // No 2 ms wait as in the standard family: 100 us per byte after the pulse.
    s.Delay100us();  // the byte's write cycle
}

const FamilyRoutines& Routines() { return kRoutines; }

}  // namespace flash::wd
