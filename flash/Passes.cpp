// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/Passes.h"

#include <algorithm>

namespace flash {
namespace {

// Whether the bytes before a wrong one at `address` read `value` too: a blank
// check's read FF, a compare's read what the image holds.
bool AlikeBefore(const Job& job, PassCheck check, uint32_t address, uint16_t value) {
    if (value == 0xFF) return false;  // a blank chip, not a locked one
    if (check == PassCheck::Blank) return address == 0;
    return std::all_of(job.image.begin(), job.image.begin() + address, [value](uint16_t b) { return b == value; });
}

// Reads on past the wrong byte at `address` while each byte reads `value`:
// whether the rest of the chip does. It stops at the first byte that does not,
// so it costs a whole pass only where the chip does read one value, the case
// to be named; a sample of addresses could not tell a locked chip from one
// programmed with mostly one value. A stop leaves it unanswered.
bool AlikeToTheEnd(Job& job, uint32_t address, uint16_t value, AddressStep readStep, NextByte next) {
    for (uint32_t a = address + 1; a < job.chip.size; ++a) {
        if (next) next(job);
        if (Stopped(job)) return false;
        device::ShowProgressAt(job.progress, a);
        readStep(job, a);
        if (job.s.DataByte != value) return false;
    }
    return true;
}

}  // namespace

device::Outcome ReadPass(Job& job, PassCheck check, AddressStep readStep, NextByte next) {
    job.s.ForgetAddressHigh();  // a pass starts: the high address is sent afresh
    for (uint32_t a = 0; a < job.chip.size; ++a) {
        if (Stopped(job)) return device::Outcome::StoppedAt(a, device::Stage::Reading);
        device::ShowProgressAt(job.progress, a);
        readStep(job, a);
        const uint16_t read = job.s.DataByte;
        if (check == PassCheck::Store) job.image[a] = read;
        const bool wrong = (check == PassCheck::Blank && read != 0xFF) ||
                           (check == PassCheck::Compare && read != job.image[a]);
        if (wrong) {
            device::Outcome failed = device::Outcome::FailedAt(a, read, check == PassCheck::Compare ? job.image[a] : 0xFF);
            failed.everyByteAlike = AlikeBefore(job, check, a, read) && AlikeToTheEnd(job, a, read, readStep, next);
            return failed;
        }
        if (next) next(job);
    }
    return device::Outcome::Good();
}

device::Outcome ProgramPass(Job& job, AddressStep programByte, NextByte next) {
    job.s.ForgetAddressHigh();  // a pass starts: the high address is sent afresh
    bool programmed = false;
    for (uint32_t a = 0; a < job.chip.size; ++a) {
        if (Stopped(job))
            return programmed ? device::Outcome::StoppedAt(a, device::Stage::Changing)
                              : device::Outcome::StoppedIn(device::Stage::Erased);
        device::ShowProgressAt(job.progress, a);
        if (job.image[a] != 0xFF) {
            programByte(job, a);
            programmed = true;
        }
        if (next) next(job);
    }
    return device::Outcome::Good();
}

device::Outcome RestAfterStop(Job& job, const device::Outcome& stopped) {
    job.s.BoardIdle();
    return stopped;
}

device::Outcome LeftAsItWas(Job& job) {
    return RestAfterStop(job, device::Outcome::StoppedIn(device::Stage::BeforeChange));
}

device::Outcome LeftPartlyErased(Job& job) {
    return RestAfterStop(job, device::Outcome::StoppedIn(device::Stage::Erasing));
}

device::Outcome LeftBlank(Job& job) { return RestAfterStop(job, device::Outcome::StoppedIn(device::Stage::Erased)); }

// The verify pass had not begun: stopped at its first address.
device::Outcome LeftUnverified(Job& job) {
    return RestAfterStop(job, device::Outcome::StoppedAt(0, device::Stage::Reading));
}

void StartVerifyPass(Job& job) {
    job.progress.ShowActivity("Verifying");
    device::ShowPassStart(job.progress);
}

}  // namespace flash
