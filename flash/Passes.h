// SPDX-License-Identifier: GPL-3.0-or-later
// The address loops every family shares: a pass that reads each byte of the
// chip and checks or keeps it, and a pass that programs each byte that is not
// 0xFF. The family gives the step for one address.
#pragma once

#include <cstdint>

#include "device/Outcome.h"
#include "flash/Job.h"

namespace flash {

enum class PassCheck {
    Blank,    // stop at the first byte that is not 0xFF
    Store,    // keep every byte in the image
    Compare,  // stop at the first byte that differs from the image
};

using AddressStep = void (*)(Job&, uint32_t address);
using NextByte = void (*)(Job&);

// Addresses 0 to the chip's size - 1: progress, `readStep` (the byte in
// DataByte), the check; `next` after each byte that passed (the 20-pin
// counter). The routine's set-up has shown the pass start. A stop request
// ends the pass before the next byte. Where a wrong byte other than FF was
// read at every address before it too, the pass reads on to tell whether the
// whole chip reads that one value (everyByteAlike: a locked chip).
device::Outcome ReadPass(Job& job, PassCheck check, AddressStep readStep, NextByte next = nullptr);

// Addresses 0 to the chip's size - 1: progress, `programByte` unless the image
// holds 0xFF there (the erased chip already does), `next` after every address.
// Good, or stopped on request before the next byte: the chip partly written,
// or still blank before the first byte programmed.
device::Outcome ProgramPass(Job& job, AddressStep programByte, NextByte next = nullptr);

// A write stopped in its program pass: the board at rest at once.
device::Outcome RestAfterStop(Job& job, const device::Outcome& stopped);

// Whether a stop is asked for: looked at before each step that changes the
// chip and after each long wait, besides before each byte of a pass.
inline bool Stopped(Job& job) { return job.progress.StopRequested(); }

// A write stopped at one of its steps: the board at rest at once, the chip as
// it was, partly erased, blank, or written but not verified.
device::Outcome LeftAsItWas(Job& job);
device::Outcome LeftPartlyErased(Job& job);
device::Outcome LeftBlank(Job& job);
device::Outcome LeftUnverified(Job& job);

// Lock routines: a stop after `programmed`, and the board left to the caller.
inline ProgramBitsDone StoppedAfter(uint16_t programmed) { return {programmed, true}; }

// The write's verify pass begins: the activity word changes and the progress starts over.
void StartVerifyPass(Job& job);

// How a read-back program bit is reported: a programmed bit reads 0.
inline const char* LockState(uint16_t byte, int bit) { return (byte >> bit) & 1 ? "OFF" : "ON"; }

}  // namespace flash
