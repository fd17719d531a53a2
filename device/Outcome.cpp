// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Outcome.h"

#include "device/HexText.h"

namespace device {

// The stages around the address passes have fixed texts whatever the command; Reading and Changing
// fall through to a text chosen by the command, with the address.
std::string StoppedText(const Outcome& outcome, Command command) {
    switch (outcome.stage) {
        case Stage::BeforeChange: return "Stopped before the chip was changed: it is as it was.";
        case Stage::Erasing: return "Stopped during the erase: the chip is partly erased.";
        case Stage::Erased: return "Stopped after the erase: the chip is blank.";
        case Stage::ProgramBits: return "Stopped after the verify: the chip is written and verified.";
        case Stage::Reading:
        case Stage::Changing: break;
    }
    // For Write and Erase, Changing means the pass that changes bytes was cut short, and Reading
    // the verify pass that follows it, so the chip is fully changed but unchecked.
    const bool changing = outcome.stage == Stage::Changing;
    const char* left = "";
    switch (command) {
        case Command::BlankCheck: left = "the blank check did not finish; the chip is as it was."; break;
        case Command::Read: left = "the read did not finish; the buffer is as it was."; break;
        case Command::Verify: left = "the verify did not finish; the chip is as it was."; break;
        case Command::Write:
            left = changing ? "the chip is partly written." : "the chip is written, but not verified.";
            break;
        case Command::Erase:
            left = changing ? "the chip is partly erased." : "the chip is erased, but not verified.";
            break;
    }
    // A write stopped while changing at 0x1A5 gives "Stopped at 01A5: the chip is partly written."
    return "Stopped at " + Hex4(outcome.address) + ": " + left;
}

}  // namespace device
