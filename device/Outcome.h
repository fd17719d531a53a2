// SPDX-License-Identifier: GPL-3.0-or-later
// What a device routine ends with: good, the first failing address with the
// byte read there and the byte expected, or where it stopped on request. The
// texts for the user are built from it, so that no routine can leave an old
// "OK" standing.
#pragma once

#include <cstdint>
#include <string>

namespace device {

// Where a routine was when a stop ended it, which says what the chip is left
// as: in a pass over the addresses, or at one of the steps around them.
enum class Stage : uint8_t {
    Reading,       // a pass that only reads the chip
    Changing,      // a pass that programs or erases it byte by byte: changed before `address`
    BeforeChange,  // before the first step that changes the chip
    Erasing,       // inside a whole-chip erase
    Erased,        // after a whole-chip erase, before the first byte programmed
    ProgramBits,   // after a write that verified, before or among its program bits
};

// Why a failed outcome failed: a byte that read wrong, a write cycle the part
// never ended, a port too slow for the part's page loads, a part still busy
// at the end of the fixed write delay, a first write cycle whose bytes the
// part did not take, a socket where no part began a write cycle, or a
// protection sequence held up, part of which the part took as a write.
enum class Cause : uint8_t { WrongByte, CycleNotEnded, PortTooSlow, StillBusy, NotTaken, NoPart, SequenceTaken };

struct Outcome {
    bool good = true;
    uint16_t address = 0;   // the first failing address, or the first one a stop left undone
    uint8_t read = 0;       // the byte the chip gave there
    uint8_t expected = 0;   // the buffer's byte there (verify and write)
    bool stopped = false;   // stopped on request at `stage` (in a pass: before `address`)
    Stage stage = Stage::Reading;
    Cause cause = Cause::WrongByte;
    // CycleNotEnded: how long it was waited for; PortTooSlow: the byte load it judged by
    uint64_t nanoseconds = 0;
    // A read pass's wrong byte, and every byte of the chip reads the same (a
    // locked flash chip reads one value throughout).
    bool everyByteAlike = false;

    static Outcome Good() { return {}; }
    static Outcome FailedAt(uint32_t address, uint16_t read, uint16_t expected = 0xFF) {
        return {false, static_cast<uint16_t>(address), static_cast<uint8_t>(read), static_cast<uint8_t>(expected)};
    }
    static Outcome StoppedAt(uint32_t address, Stage stage) {
        return {false, static_cast<uint16_t>(address), 0, 0, true, stage};
    }
    static Outcome StoppedIn(Stage stage) { return StoppedAt(0, stage); }
    // A failure at `address` for `cause`, with the bytes where it has them.
    static Outcome FailedFor(Cause cause, uint32_t address, uint16_t read = 0, uint16_t expected = 0) {
        Outcome o = FailedAt(address, read, expected);
        o.cause = cause;
        return o;
    }
    static Outcome CycleNotEndedAt(uint32_t address, uint64_t waited) {
        Outcome o = FailedFor(Cause::CycleNotEnded, address);
        o.nanoseconds = waited;
        return o;
    }
    static Outcome PortTooSlowAt(uint32_t address, uint64_t byteLoad) {
        Outcome o = FailedFor(Cause::PortTooSlow, address);
        o.nanoseconds = byteLoad;
        return o;
    }
    // Found by a load with the chip deselected, before any cycle: nothing was written.
    static Outcome PortTooSlowBeforeAnyCycle(uint64_t slowestLoad) {
        Outcome o = PortTooSlowAt(0, slowestLoad);
        o.stage = Stage::BeforeChange;
        return o;
    }
    static Outcome StillBusyAt(uint32_t address) { return FailedFor(Cause::StillBusy, address); }
    static Outcome NotTakenAt(uint32_t address) { return FailedFor(Cause::NotTaken, address); }
    static Outcome NoPartAt(uint32_t address) { return FailedFor(Cause::NoPart, address); }
    static Outcome SequenceTakenAt(uint32_t address, uint16_t read, uint16_t held) {
        return FailedFor(Cause::SequenceTaken, address, read, held);
    }
    bool operator==(const Outcome&) const = default;
};

// The text of a good outcome, as the windows and the command line compare it.
inline constexpr const char* kResultOk = "OK";

// What a stopped command tells the user: where it stopped and what the chip,
// or the buffer, is left as, by the stage it stopped at.
enum class Command { BlankCheck, Read, Verify, Write, Erase };
std::string StoppedText(const Outcome& outcome, Command command);

}  // namespace device
