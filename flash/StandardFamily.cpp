// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/StandardFamily.h"

#include <utility>

#include "device/HexText.h"
#include "flash/Passes.h"

namespace flash::standard {
namespace {

using device::Outcome;

// Puts the chip in read mode once for the whole pass, with its output off; ReadStep then only
// presents each address and enables the output around the read, so this must run before ReadPass.
void ReadSetUp(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.PowerOn();
    s.ControlByte = kReadCode;
    s.DisableDeviceOutput();
    s.Delay12us();
}

// Shared by the blank check, read and verify, which differ only in the check; BoardIdle runs after
// every outcome, good, failed or stopped.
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
    s.SetPowerFlagBit0();
    s.PowerOn();
    // The only stop check before the chip changes; once ChipErase has run, a stop before the first
    // programmed byte is reported by ProgramPass as the chip erased.
    if (Stopped(job)) return LeftAsItWas(job);
    ChipErase(job);
    // ChipErase left the programming voltage on, so the program pass runs under it in write mode.
    s.ControlByte = kWriteCode;
    s.SendControlByte();
    if (const Outcome programmed = ProgramPass(job, ProgramByte); programmed.stopped)
        return RestAfterStop(job, programmed);
    s.SetControlBit1();  // programming voltage off
    s.Delay500ms();
    // A stop during the 500 ms wait ends here, as stopped at address 0 of a verify that never
    // began.
    if (Stopped(job)) return LeftUnverified(job);
    s.ControlByte = kReadCode;
    s.DisableDeviceOutput();
    s.Delay12us();
    StartVerifyPass(job);
    const Outcome outcome = ReadPass(job, PassCheck::Compare, ReadStep);
    s.BoardIdle();
    return outcome;
}

// Lock Bit-1, -2 and -3 in this order, each its own pulse in its own mode.
constexpr std::pair<uint16_t, uint16_t> kLockModes[] = {{kLockBit1, 0x7C}, {kLockBit2, 0x1C}, {kLockBit3, 0x34}};

// Programs only the requested bits, in kLockModes order, and returns the mask done; with Bit-1 and
// Bit-3 requested and a stop asked after the first pulse, it returns Bit-1 with stopped set, the
// board still powered for the caller.
ProgramBitsDone ProgramLockBits(Job& job, uint16_t programBits) {
    FlashSocket& s = job.s;
    uint16_t done = 0;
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
        s.Delay12us();
        s.ClearControlBit0();
        s.Delay2ms();
        done |= bit;
    }
    s.SetControlBit1();
    return {done, false};
}

// Reads addresses 0x30 to 0x32 into bytes 0 to 2, without the SetPowerFlagBit0 and
// ClearControlBit1 calls that write and erase make; SignatureOfReport takes the last two
// characters of the Byte-1 and Byte-2 lines.
std::string Signature(Job& job) {
    FlashSocket& s = job.s;
    SignatureBytes bytes{};
    s.PowerOn();
    s.ControlByte = kReadSignature;
    s.DisableDeviceOutput();
    s.Delay12us();
    for (uint32_t a = 0x30; a <= 0x32; ++a) {
        ReadStep(job, a);
        bytes[a - 0x30] = static_cast<uint8_t>(s.DataByte);
    }
    s.BoardIdle();
    return "Signature Bytes Info For " + std::string(job.chip.signatureName) + "\nByte-1  = " + device::Hex2(bytes[0]) +
           "\nByte-2  = " + device::Hex2(bytes[1]) + "\nByte-3  = " + device::Hex2(bytes[2]);
}

Outcome Erase(Job& job) {
    FlashSocket& s = job.s;
    device::ShowPassStart(job.progress);
    s.SetPowerFlagBit0();
    s.PowerOn();
    if (Stopped(job)) return LeftAsItWas(job);
    // A stop is looked at only before the erase; once it starts, the pulse runs in full and the
    // outcome is Good.
    ChipErase(job);
    s.Delay12us();  // the programming voltage held past the pulse
    s.BoardIdle();
    return Outcome::Good();
}

constexpr FamilyRoutines kRoutines{BlankCheck, Read, Verify, Write, ProgramLockBits, Signature, Erase};

}  // namespace

void PresentAddress(Job& job, uint32_t address) {
    FlashSocket& s = job.s;
    s.AddressLow = address & 0xFF;
    s.AddressHigh = static_cast<uint16_t>(address >> 8);
    // With addressBit12Set, A12 is forced high: address 0x0234 gives AddressHigh 0x02 | 0x10 =
    // 0x12.
    if (job.chip.addressBit12Set) s.AddressHigh |= 0x10;
    s.SendAddressLow();
    s.UpdateAddressHigh();
}

void ReadStep(Job& job, uint32_t address) {
    FlashSocket& s = job.s;
    PresentAddress(job, address);
    s.Delay12us();
    s.EnableDeviceOutput();
    s.Delay12us();
    s.ReadDataByte();
    s.DisableDeviceOutput();
    s.Delay12us();
}

// Leaves the programming voltage on: Write goes straight on to program under it, Erase holds it 12
// us and then idles the board.
void ChipErase(Job& job) {
    FlashSocket& s = job.s;
    s.ControlByte = kChipErase;
    s.SendControlByte();
    s.ClearControlBit1();  // programming voltage on
    s.Delay12us();
    s.SetControlBit0();
    s.Delay10ms();  // the 10 ms erase pulse
    s.ClearControlBit0();
}

// Assumes the write mode and programming voltage the caller set; the byte comes from the image at
// the same address.
void ProgramByte(Job& job, uint32_t address) {
    FlashSocket& s = job.s;
    PresentAddress(job, address);
    s.DataByte = job.image[address];
    s.ShiftOutData();
    s.Delay12us();
    s.SetControlBit0();
    s.Delay12us();
    s.ClearControlBit0();  // a programming pulse of about 12 us
    s.Delay2ms();          // the chip's self-timed byte write
}

const FamilyRoutines& Routines() { return kRoutines; }

}  // namespace flash::standard
