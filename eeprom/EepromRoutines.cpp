// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/EepromRoutines.h"

#include <vector>

#include "eeprom/ByteCounter.h"
#include "eeprom/ProgramPass.h"

namespace eeprom {
namespace {

using device::Outcome;

// The supply on (the write strobe inactive before it comes up), the outputs
// enabled for reading or disabled for programming, and the chip selected.
enum class Outputs { Enabled, Disabled };

void PowerUp(EepromSocket& s, Outputs outputs) {
    s.PrepareWriteLine();
    s.PowerOn();
    if (outputs == Outputs::Enabled)
        s.EnableDeviceOutput();
    else
        s.DisableDeviceOutput();
    s.SelectDevice();
}

// Device addresses `first` onwards, `count` bytes, each read and checked
// against the buffer from `bufferFirst` (or against 0xFF without a buffer).
enum class Check { Blank, Compare };

Outcome CheckPass(Job& job, Check check, uint32_t first, uint32_t bufferFirst, uint32_t count, ByteCounter& counter) {
    EepromSocket& s = job.s;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t a = first + i;
        if (job.progress.StopRequested()) return Outcome::StoppedAt(a, device::Stage::Reading);
        counter.Next(a);
        s.PresentAddress(a);
        s.ReadDataByte();
        const uint16_t expected = check == Check::Blank ? 0xFF : job.image[bufferFirst + i];
        if (s.DataByte != expected)
            return check == Check::Blank ? Outcome::FailedAt(a, s.DataByte) : Outcome::FailedAt(a, s.DataByte, expected);
    }
    return Outcome::Good();
}

// A pass that changes the chip ended early (stopped on request, or given up):
// the board at rest at once. The outputs are enabled first, as after a check
// pass, so that the rest state's write strobe, which on some schemes goes
// active while the supply is still on, meets /OE low and writes nothing.
Outcome RestAfterChanging(EepromSocket& s, const Outcome& outcome) {
    s.ReleaseBus();
    s.EnableDeviceOutput();
    s.BoardIdle();
    return outcome;
}

uint32_t WindowBytes(const Window& w) { return static_cast<uint32_t>(w.bufferEnd - w.bufferStart) + 1; }

// The read-back after programming: output enabled, "Verifying", progress from the start again.
ByteCounter StartCheckPass(Job& job, uint32_t first) {
    EepromSocket& s = job.s;
    s.ForgetAddressHigh();  // a pass starts: the high address is sent afresh
    s.ReadDataByte();  // releases the data bus; the byte is of no use
    s.EnableDeviceOutput();
    job.progress.ShowActivity("Verifying");
    return ByteCounter(job.progress, first);
}

}  // namespace

Outcome Read(Job& job) {
    EepromSocket& s = job.s;
    ByteCounter counter(job.progress, 0);
    PowerUp(s, Outputs::Enabled);
    Outcome outcome = Outcome::Good();
    for (uint32_t a = 0; a < job.chip.size; ++a) {
        if (job.progress.StopRequested()) {
            outcome = Outcome::StoppedAt(a, device::Stage::Reading);
            break;
        }
        counter.Next(a);
        s.PresentAddress(a);
        s.ReadDataByte();
        job.image[a] = s.DataByte;
    }
    s.BoardIdle();
    return outcome;
}

Outcome BlankCheck(Job& job) {
    EepromSocket& s = job.s;
    ByteCounter counter(job.progress, 0);
    PowerUp(s, Outputs::Enabled);
    const Outcome outcome = CheckPass(job, Check::Blank, 0, 0, job.chip.size, counter);
    s.BoardIdle();  // after the last byte or the first failing one
    return outcome;
}

Outcome Verify(Job& job) {
    EepromSocket& s = job.s;
    const Window& w = job.window;
    ByteCounter counter(job.progress, w.deviceStart);
    PowerUp(s, Outputs::Enabled);
    const Outcome outcome = CheckPass(job, Check::Compare, w.deviceStart, w.bufferStart, WindowBytes(w), counter);
    s.BoardIdle();  // after the last byte or the first failing one
    return outcome;
}

Outcome Write(Job& job) {
    EepromSocket& s = job.s;
    const Window& w = job.window;
    ByteCounter counter(job.progress, w.deviceStart);
    PowerUp(s, Outputs::Disabled);
    if (job.unprotectFirst)
        if (Outcome lifted = ProtectionPass(job, DisableProtection()); !lifted.good) return RestAfterChanging(s, lifted);
    const Outcome written = ProgramPass(job, w.deviceStart, job.image.subspan(w.bufferStart, WindowBytes(w)), counter);
    if (!written.good) return RestAfterChanging(s, written);
    ByteCounter check = StartCheckPass(job, w.deviceStart);
    const Outcome outcome = CheckPass(job, Check::Compare, w.deviceStart, w.bufferStart, WindowBytes(w), check);
    s.BoardIdle();  // after the last byte or the first failing one
    return outcome;
}

Outcome Erase(Job& job) {
    EepromSocket& s = job.s;
    ByteCounter counter(job.progress, 0);
    PowerUp(s, Outputs::Disabled);
    if (job.unprotectFirst)
        if (Outcome lifted = ProtectionPass(job, DisableProtection()); !lifted.good) return RestAfterChanging(s, lifted);
    const std::vector<uint16_t> blank(job.chip.size, 0xFF);
    const Outcome erased = ProgramPass(job, 0, blank, counter);
    if (!erased.good) return RestAfterChanging(s, erased);
    ByteCounter check = StartCheckPass(job, 0);
    const Outcome outcome = CheckPass(job, Check::Blank, 0, 0, job.chip.size, check);
    s.BoardIdle();  // after the last byte or the first failing one
    return outcome;
}

namespace {

Outcome ProtectionCommand(Job& job, std::span<const ProtectionLoad> sequence) {
    EepromSocket& s = job.s;
    PowerUp(s, Outputs::Disabled);
    const Outcome outcome = ProtectionPass(job, sequence);
    return RestAfterChanging(s, outcome);
}

}  // namespace

Outcome SetProtection(Job& job) { return ProtectionCommand(job, EnableProtection()); }
Outcome RemoveProtection(Job& job) { return ProtectionCommand(job, DisableProtection()); }

}  // namespace eeprom
