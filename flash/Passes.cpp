// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/Passes.h"

namespace flash {

device::Outcome ReadPass(Job& job, PassCheck check, AddressStep readStep, NextByte next) {
    job.s.ForgetAddressHigh();  // a pass starts: the high address is sent afresh
    for (uint32_t a = 0; a < job.chip.size; ++a) {
        if (Stopped(job)) return device::Outcome::StoppedAt(a, device::Stage::Reading);
        device::ShowProgressAt(job.progress, a);
        readStep(job, a);
        const uint16_t read = job.s.DataByte;
        if (check == PassCheck::Store) job.image[a] = read;
        if (check == PassCheck::Blank && read != 0xFF) return device::Outcome::FailedAt(a, read);
        if (check == PassCheck::Compare && read != job.image[a]) return device::Outcome::FailedAt(a, read, job.image[a]);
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
