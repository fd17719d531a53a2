// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/FlashEntries.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "device/HexText.h"
#include "flash/IspFamily.h"
#include "flash/Job.h"
#include "flash/Passes.h"
#include "flash/StandardFamily.h"
#include "flash/TwentyPinFamily.h"
#include "flash/WdFamily.h"

namespace flash {

const FamilyRoutines& RoutinesOf(Family family) {
    switch (family) {
        case Family::Standard: return standard::Routines();
        case Family::TwentyPin: return twentypin::Routines();
        case Family::Isp: return isp::Routines();
        case Family::Wd: return wd::Routines();
    }
    throw std::logic_error("no routines for this family");
}

namespace {

using device::Hex2;
using device::Hex4;

// A damaged settings file can name a device that is not in the catalogue: no
// routine runs, and nobody is told "OK".
std::string UnknownDeviceText(uint16_t deviceType) {
    return "Unknown device type " + std::to_string(deviceType) + "\nChoose the chip in the device list";
}

// Whether a command's long waits end at a stop. The signature's do not: its
// report is read whole, and only after the chip's supply has settled.
enum class Waits { Stoppable, Whole };

// Runs `run` on the job of the request's device; the unknown-device text otherwise.
template <class Run>
std::string WithJob(FlashSocket& socket, const Request& request, Run run, Waits waits = Waits::Stoppable) {
    const DeviceEntry* chip = FindDevice(request.deviceType);
    if (!chip) return UnknownDeviceText(request.deviceType);
    if (request.image.size() < chip->size) throw std::invalid_argument("the image is smaller than the device");
    socket.DeviceType = request.deviceType;
    Job job{socket, *chip, request.image, request.progress};
    if (waits == Waits::Whole) return run(job, RoutinesOf(chip->family));
    const auto stoppable = socket.WaitsStopOn(request.progress);
    return run(job, RoutinesOf(chip->family));
}

std::string FailureText(const char* what, const device::Outcome& outcome) {
    return std::string(what) + " @ Address  " + Hex4(outcome.address) + "\nData Read  =  " + Hex2(outcome.read);
}

std::string MismatchText(const char* what, const device::Outcome& outcome) {
    return FailureText(what, outcome) + "\nProg Data   =  " + Hex2(outcome.expected);
}

constexpr std::string_view kEveryByte = "Every byte of the ";

// Code reads of a chip locked with Lock Bit-2 (Lock Bit-3 includes it) give
// one fixed value instead of the memory. A chip really programmed with one
// value reads the same, hence "most likely".
std::string LockedText(const DeviceEntry& chip, uint16_t value) {
    return std::string(kEveryByte) + std::string(chip.chip) + " reads " + Hex2(value) +
           ": the chip is most likely locked (" + (chip.lockBit3 ? "Lock Bit-2 or Lock Bit-3" : "Lock Bit-2") +
           "), and its contents cannot be read back. An erase clears the lock and the contents.";
}

// A blank check's or verify's failure, with the lock where the whole chip read one value.
std::string FailureWithLock(const Job& job, std::string failure, const device::Outcome& outcome) {
    return outcome.everyByteAlike ? failure + "\n" + LockedText(job.chip, outcome.read) : failure;
}

// The one value other than FF that every byte of the chip read; none otherwise.
std::optional<uint16_t> OneValueRead(const Job& job) {
    const auto chip = job.image.first(job.chip.size);
    const uint16_t first = chip.front();
    if (first == 0xFF || !std::all_of(chip.begin(), chip.end(), [first](uint16_t b) { return b == first; }))
        return std::nullopt;
    return first;
}

// Lock bits and fuse after a good write: nothing but the rest state when none
// is chosen, or when a stop came before they began.
ProgramBitsDone ProgramLockBits(Job& job, const FamilyRoutines& routines, uint16_t programBits) {
    ProgramBitsDone done;
    if (programBits) done = Stopped(job) ? StoppedAfter(0) : routines.programLockBits(job, programBits);
    job.s.BoardIdle();
    return done;
}

constexpr std::pair<uint16_t, const char*> kProgramBitNames[] = {
    {kLockBit1, "Lock Bit-1"}, {kLockBit2, "Lock Bit-2"}, {kLockBit3, "Lock Bit-3"}};

// What a stop among the program bits left of them. The ISP fuse comes last,
// so a stop never leaves it among the bits programmed.
std::string ProgramBitsText(uint16_t programmed) {
    if (!programmed) return "The program bits chosen were not programmed.";
    std::vector<const char*> names;
    for (const auto& [bit, name] : kProgramBitNames)
        if (programmed & bit) names.push_back(name);
    std::string text = "Only ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text + (names.size() == 1 ? " was" : " were") + " programmed before the stop.";
}

}  // namespace

void StartUpBoard(io::Board& board) { board.PowerFlags = 0x81; }

std::string BlankCheckDevice(FlashSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job, const FamilyRoutines& routines) {
        const device::Outcome outcome = routines.blankCheck(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::BlankCheck);
        return outcome.good ? std::string(device::kResultOk)
                            : FailureWithLock(job, FailureText("Blank Check Error", outcome), outcome);
    });
}

std::string ReadDevice(FlashSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job, const FamilyRoutines& routines) {
        // A read that stops leaves the buffer as it was, not half chip, half file.
        const std::vector<uint16_t> before(job.image.begin(), job.image.begin() + job.chip.size);
        const device::Outcome outcome = routines.read(job);
        if (!outcome.stopped) {
            // The buffer keeps what was read, for the user to see; the text says it is in doubt.
            const auto locked = OneValueRead(job);
            return locked ? LockedText(job.chip, *locked) : std::string(device::kResultOk);
        }
        std::copy(before.begin(), before.end(), job.image.begin());
        return device::StoppedText(outcome, device::Command::Read);
    });
}

std::string WriteDevice(FlashSocket& socket, const Request& request) {
    return WithJob(socket, request, [&](Job& job, const FamilyRoutines& routines) {
        const uint16_t programBits = ProgramBitsFor(job.chip, request.programBits);
        const device::Outcome outcome = routines.write(job);
        if (outcome.stopped)
            return device::StoppedText(outcome, device::Command::Write) +
                   (programBits ? std::string("\n").append(ProgramBitsText(0)) : std::string());
        if (!outcome.good) return MismatchText("Program Verify Error", outcome);
        if (const ProgramBitsDone done = ProgramLockBits(job, routines, programBits); done.stopped)
            return device::StoppedText(device::Outcome::StoppedIn(device::Stage::ProgramBits), device::Command::Write) +
                   std::string("\n").append(ProgramBitsText(done.programmed));
        return std::string(device::kResultOk);
    });
}

std::string VerifyDevice(FlashSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job, const FamilyRoutines& routines) {
        const device::Outcome outcome = routines.verify(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::Verify);
        return outcome.good ? std::string(device::kResultOk)
                            : FailureWithLock(job, MismatchText("Buffer Verify Error", outcome), outcome);
    });
}

bool ReadInDoubt(std::string_view readText) { return readText.starts_with(kEveryByte); }

std::string ReadSignature(FlashSocket& socket, const Request& request) {
    return WithJob(
        socket, request, [](Job& job, const FamilyRoutines& routines) { return routines.signature(job); },
        Waits::Whole);
}

std::string EraseDevice(FlashSocket& socket, const Request& request) {
    return WithJob(socket, request, [](Job& job, const FamilyRoutines& routines) {
        if (const device::Outcome erased = routines.erase(job); erased.stopped)
            return device::StoppedText(erased, device::Command::Erase);
        StartVerifyPass(job);
        const device::Outcome outcome = routines.blankCheck(job);
        if (outcome.stopped) return device::StoppedText(outcome, device::Command::Erase);
        return outcome.good ? std::string(device::kResultOk) : FailureText("Erasing Error", outcome);
    });
}

void BoardIdle(FlashSocket& socket, uint16_t deviceType) {
    socket.DeviceType = deviceType;
    socket.BoardIdle();
}

}  // namespace flash
