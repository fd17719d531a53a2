// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/EepromEntries.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "device/HexText.h"
#include "eeprom/ProgramPass.h"

namespace eeprom {
namespace {

using device::Hex2;
using device::Hex4;
using device::Outcome;

// A damaged settings file can name a device that is not in the catalogue: no
// routine runs, and nobody is told "OK".
std::string UnknownDeviceText(uint16_t deviceType) {
    // The message names the stored number, since the catalogue has no entry whose name could be
    // shown.
    return "Unknown device type " + std::to_string(deviceType) + "\nChoose the chip in the device list";
}

// Runs `run` on the job of the request's device, its long waits ended by a
// stop; the unknown-device text otherwise.
template <class Run>
std::string WithJob(EepromSocket& socket, const Request& request, Run run) {
    const DeviceEntry* chip = FindDevice(request.deviceType);
    // An unknown device ends here, before the socket's scheme is set or any job is made.
    if (!chip) return UnknownDeviceText(request.deviceType);
    // The routines index the image up to the device size (Read stores every address below it), so
    // a shorter image is a caller's error and throws rather than becoming a message.
    if (request.image.size() < chip->size) throw std::invalid_argument("the image is smaller than the device");
    // Set before the routine runs, so the socket drives the write strobe on the line the selected
    // part takes it on.
    socket.SignalScheme = chip->scheme;
    // The protect and unprotect-first options are refused by name for a part without protection
    // before the job exists, so the board is never powered for them.
    if (request.protect || request.unprotectFirst)
        if (std::string refused = ProtectionError(*chip); !refused.empty()) return refused;
    Job job{socket, *chip, request.image, request.window, request.writeDelayTicks, request.progress};
    job.protect = request.protect;
    job.unprotectFirst = request.unprotectFirst;
    // Held in a named local, so it lasts through run(job) and the socket's long waits hear the
    // request's stop for the whole routine.
    const auto stoppable = socket.WaitsStopOn(request.progress);
    return run(job);
}

// The message box text: the check's name with the failing address, then on a second line the byte
// read there; MismatchText adds the expected byte on a third.
std::string FailureText(const char* what, const Outcome& outcome) {
    return std::string(what) + " @ Device Address  " + Hex4(outcome.address) + "\nData Read  =  " + Hex2(outcome.read);
}

std::string MismatchText(const char* what, const Outcome& outcome) {
    return FailureText(what, outcome) + "\nProg Data   =  " + Hex2(outcome.expected);
}

std::string Ok() { return device::kResultOk; }

std::string Milliseconds(uint64_t ns) {
    // Rounds to the nearest tenth of a millisecond: 12'350'000 ns gives (12'400'000)/100'000 = 124
    // tenths, "12.4 ms"; 15'040'000 ns gives 150, "15 ms", with the zero tenth dropped.
    const uint64_t tenths = (ns + 50'000) / 100'000;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) {
        text += '.';
        text += std::to_string(tenths % 10);
    }
    return text + " ms";
}

// "5 msec", as the delay list shows it, without its padding.
std::string DelayName(uint16_t ticks) {
    // The first entry with equal ticks gives the name, so 0 ticks reads "Auto".
    for (const WriteDelay& delay : WriteDelays()) {
        if (delay.ticks != ticks) continue;
        std::string name;
        for (const char c : delay.listText)
            if (c != ' ' || (!name.empty() && name.back() != ' ')) name += c;
        return name;
    }
    // Ticks that match no list entry, as a caller's own value may, are shown as a plain count.
    return std::to_string(ticks) + " ticks";
}

// A changing pass that gave up without a wrong byte to show, or "".
std::string GaveUpText(const Job& job, const Outcome& outcome, const char* leftAs) {
    // Tested before the switch because a slow port found before any change leaves the chip
    // untouched, which needs its own text in place of leftAs. The microseconds are rounded: 1'499
    // ns shows 1, 1'500 shows 2.
    if (outcome.cause == device::Cause::PortTooSlow && outcome.stage == device::Stage::BeforeChange) {
        std::string text = "The port is too slow for the ";
        text += job.chip.chip;
        text += "'s page loads: a byte took " + std::to_string((outcome.nanoseconds + 500) / 1000) +
                " µs to load, and the part waits only " + std::to_string(kByteLoadWindowNs / 1000) +
                " µs for the next (a load may take " + std::to_string(kByteLoadWindowNs * 4 / 5 / 1000) +
                " µs at most, to be safe).\nNothing was written: the chip is as it was.";
        return text;
    }
    switch (outcome.cause) {
        // Empty lets the caller fall back to its own failure or mismatch text, which shows the
        // wrong byte.
        case device::Cause::WrongByte: return {};
        case device::Cause::NotTaken: {
            std::string text = "The ";
            text += job.chip.chip;
            text += " took no byte at " + Hex4(outcome.address) +
                    ": it is write-protected (software data protection). Remove Protection, or `--unprotect`, lifts it.";
            return text;
        }
        case device::Cause::SequenceTaken: {
            std::string text = "The system held the program up in the middle of the protection sequence, and the ";
            text += job.chip.chip;
            text += " took part of it as a write: its byte at " + Hex4(outcome.address) + " reads " +
                    Hex2(outcome.read) + ", not " + Hex2(outcome.expected) + ". Write the chip's contents again.";
            return text;
        }
        case device::Cause::NoPart:
            return "No part answers in the socket: its write cycle never began. Check the part, its seating and the "
                   "device type.";
        case device::Cause::CycleNotEnded: {
            std::string text = "The part did not finish its write cycle at ";
            text += Hex4(outcome.address);
            // The wait shown is the one the outcome carries, in tenths of a millisecond.
            text += " within " + Milliseconds(outcome.nanoseconds) + "\nThe chip is " + leftAs + ".";
            return text;
        }
        case device::Cause::PortTooSlow: {
            std::string text = "The port is too slow for the ";
            text += job.chip.chip;
            text += "'s page loads: a byte took " + std::to_string((outcome.nanoseconds + 500) / 1000) + " µs to load at ";
            text += Hex4(outcome.address);
            text += ", and the part waits " + std::to_string(kByteLoadWindowNs / 1000) + " µs for the next\nThe chip is ";
            text += leftAs;
            return text + ".";
        }
        case device::Cause::StillBusy: {
            std::string text = "The ";
            text += job.chip.chip;
            // The chosen delay is named, so the user sees which setting to lengthen.
            text += " was still busy at " + Hex4(outcome.address) + " after the " + DelayName(job.writeDelayTicks) +
                    " write delay: choose a longer delay, or Auto, which waits as long as the part needs.\nThe chip is ";
            text += leftAs;
            return text + ".";
        }
    }
    // Reached for a cause no case above names; the caller then uses its own text.
    return {};
}

}  // namespace

std::string ProtectionError(const DeviceEntry& device) {
    // Both the protection commands and the protection options pass through this test.
    if (device.softwareProtection) return {};
    return "The " + std::string(device.chip) + " has no software data protection.";
}

void StartUpBoard(io::Board& board) { board.PowerFlags = 0x81; }

void RestAtStart(EepromSocket& socket) {
    socket.SetControlBit2();
    socket.BoardIdle();
}

void BoardIdle(EepromSocket& socket) { socket.BoardIdle(); }

std::string WindowError(const DeviceEntry& device, const Window& w) {
    // Tested first so that the subtraction below cannot wrap to a huge span.
    if (w.bufferStart > w.bufferEnd) return "Buffer Start Address > End Address";
    const uint32_t span = static_cast<uint32_t>(w.bufferEnd - w.bufferStart);
    // The span is one less than the byte count, hence >=: a window of exactly the device's size
    // passes.
    if (span >= device.size) return "Buffer Address Range > Device Storage Capacity";
    // With a 28C16 (size 0800), buffer 0100 to 08FF gives span 07FF, which passes; device start
    // 0010 then reaches 080F, past the part.
    if (w.deviceStart + span >= device.size)
        return "Buffer Address Range > Device Address Range\nCheck device start address";
    // With a 32 KB part, buffer start 0001 and end 8000 pass the tests above (span 7FFF), so this
    // test still decides.
    if (w.bufferEnd >= kBufferEntries) return "Buffer End Address > 7FFF";  // only a caller without the fields
    return {};
}

// Blank check, read and erase cover the whole chip and take no window.
std::string BlankCheckDevice(EepromSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job) {
        const Outcome outcome = BlankCheck(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::BlankCheck);
        return outcome.good ? Ok() : FailureText("Blank Check Error", outcome);
    });
}

std::string ReadDevice(EepromSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job) {
        // A read that stops leaves the buffer as it was, not half chip, half file.
        const std::vector<uint16_t> before(job.image.begin(), job.image.begin() + job.chip.size);
        const Outcome outcome = Read(job);
        // Read reports no failure of its own, so a run that was not stopped is always OK.
        if (!outcome.stopped) return Ok();
        std::copy(before.begin(), before.end(), job.image.begin());
        return device::StoppedText(outcome, device::Command::Read);
    });
}

std::string WriteDevice(EepromSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job) {
        // Tested inside the job, once the device is known, because the tests need its size.
        if (std::string refused = WindowError(job.chip, job.window); !refused.empty()) return refused;
        const Outcome outcome = Write(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::Write);
        // Tried before good: a pass that gave up for a cause other than a wrong byte gets its own
        // text, and only a wrong byte reaches the verify message.
        if (std::string gaveUp = GaveUpText(job, outcome, "partly written"); !gaveUp.empty()) return gaveUp;
        return outcome.good ? Ok() : MismatchText("Program Verify Error", outcome);
    });
}

std::string VerifyDevice(EepromSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job) {
        if (std::string refused = WindowError(job.chip, job.window); !refused.empty()) return refused;
        const Outcome outcome = Verify(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::Verify);
        return outcome.good ? Ok() : MismatchText("Buffer Verify Error", outcome);
    });
}

std::string EraseDevice(EepromSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job) {
        const Outcome outcome = Erase(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::Erase);
        // The same order as Write, with the chip left "partly erased" when a changing pass gave
        // up.
        if (std::string gaveUp = GaveUpText(job, outcome, "partly erased"); !gaveUp.empty()) return gaveUp;
        return outcome.good ? Ok() : FailureText("Erasing Error", outcome);
    });
}

namespace {

// A protection command: refused by name for a part without protection.
template <class Routine>
std::string ProtectionEntry(EepromSocket& socket, const Request& request, Routine routine) {
    // The protection test runs again here for the commands themselves; WithJob applies it only
    // when an option is set.
    return WithJob(socket, request, [routine](Job& job) {
        if (std::string refused = ProtectionError(job.chip); !refused.empty()) return refused;
        const Outcome outcome = routine(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::Erase);
        // The leftAs words finish the gave-up texts' "The chip is" sentence, since a failed
        // sequence leaves the protection state unknown.
        return outcome.good ? Ok() : GaveUpText(job, outcome, "as it was; its protection is not known");
    });
}

}  // namespace

std::string ProtectDevice(EepromSocket& socket, const Request& request) {
    // The enable sequence, run on its own through the same entry as the disable one below.
    return ProtectionEntry(socket, request, SetProtection);
}

std::string UnprotectDevice(EepromSocket& socket, const Request& request) {
    return ProtectionEntry(socket, request, RemoveProtection);
}

}  // namespace eeprom
