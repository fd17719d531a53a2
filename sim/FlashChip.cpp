// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/FlashChip.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

using M = FlashMode;

// Mirrors the bit order, bit 0 to bit 7 and so on: 0x01 becomes 0x80 and 0x03 becomes 0xC0. The
// 20-pin family applies it to data going in and coming out, and applying it twice gives back the
// original byte.
uint8_t Reverse(uint8_t v) {
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (v & (1 << bit)) r |= static_cast<uint8_t>(0x80 >> bit);
    return r;
}

// The four modes in which the chip puts a byte on the data lines; Drives and DriveData rely on
// this list.
bool IsRead(FlashMode m) { return m == M::ReadCode || m == M::ReadSignature || m == M::ReadLockBits || m == M::ReadFuse; }

// Every mode other than None that is not a read counts as programming, so a pulse that begins in
// it is judged when it ends.
bool IsProgramming(FlashMode m) { return m != M::None && !IsRead(m); }

// Supplies the <op> word of the messages, with "mode" for any mode without its own case.
std::string_view OperationName(FlashMode m) {
    switch (m) {
        case M::WriteCode: return "write";
        case M::ChipErase: return "erase";
        case M::WriteLockBit1: return "Lock Bit-1";
        case M::WriteLockBit2: return "Lock Bit-2";
        case M::WriteLockBit3: return "Lock Bit-3";
        case M::WriteLockBits: return "lock";
        case M::WriteFuse: return "fuse";
        default: return "mode";
    }
}

// Gives at least four upper-case digits: 0x123 becomes "0x0123" and 0x12345 becomes "0x12345".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Uses milliseconds from 1,000,000 ns upwards and microseconds below that, each with one decimal:
// 1,500,000 gives "1.5 ms" and 200 gives "0.2 µs".
std::string Duration(uint64_t ns) {
    char text[32];
    if (ns >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f µs", static_cast<double>(ns) / 1e3);
    return text;
}

}  // namespace

std::unique_ptr<FlashChip> FlashChip::Make(std::string_view name) {
    const ChipFacts* facts = FindChipFacts(name);
    return facts ? std::make_unique<FlashChip>(*facts) : nullptr;
}

// Starts erased, then fills modeOf_ for all 256 control-register values. For each value the first
// row whose letters all agree with its pin bits wins ('H' means the bit is set). A value that no
// row matches keeps the value-initialised FlashMode::None.
FlashChip::FlashChip(const ChipFacts& facts) : chip_(facts), family_(*facts.family), writeCycle_(family_.writeCycle) {
    state_.memory.assign(chip_.size, 0xFF);
    for (int value = 0; value < 256; ++value) {
        for (const ModeRow& row : family_.modes) {
            bool match = true;
            for (size_t pin = 0; pin < row.levels.size(); ++pin)
                match = match && ((value & family_.pinBits[pin]) != 0) == (row.levels[pin] == 'H');
            if (match) {
                modeOf_[value] = row.mode;
                break;
            }
        }
    }
}

// PROG comes from control-port bit 0; RST and XTAL1 come from high-address bits 1 and 0 on 20-pin
// parts only. The programming voltage counts as on when control-port bit 1 is clear, and a held
// reset forces the mode to None.
FlashChip::Signals FlashChip::Read(const SocketLines& lines) const {
    Signals s{};
    s.supply = lines.SupplyOn();
    s.pulse = lines.controlPort & 0x01;
    s.resetHeld = family_.twentyPin && (lines.addressHigh & 0x02);
    s.clock = family_.twentyPin && (lines.addressHigh & 0x01);
    s.vpp = !(lines.controlPort & 0x02) && !s.resetHeld;  // a held reset keeps RST/VPP at GND
    s.mode = s.resetHeld ? M::None : modeOf_[lines.controlRegister];
    return s;
}

// A 20-pin part ignores the address lines and uses its counter. Otherwise the high byte is masked
// and A14 is added from its own bit. For example, an 89C55 (mask 0x3F, A14 bit 0x40) with high
// 0x7F and low 0x23 gives 0x7F23, which lies beyond its 0x5000 bytes.
uint32_t FlashChip::Address(const SocketLines& lines) const {
    if (family_.twentyPin) return counter_;
    uint32_t address = lines.addressLow | static_cast<uint32_t>(lines.addressHigh & chip_.highAddressMask) << 8;
    if (chip_.a14Bit && (lines.addressHigh & chip_.a14Bit)) address |= 0x4000;
    return address;
}

// Gives nullopt while the board leaves the data lines floating.
std::optional<uint8_t> FlashChip::DataIn(const SocketLines& lines) const {
    if (!lines.bus) return std::nullopt;
    return family_.twentyPin ? Reverse(*lines.bus) : *lines.bus;
}

// The 20-pin counter past the top: the datasheets leave it open, the model wraps.
uint32_t FlashChip::Position(uint32_t address, uint64_t now, bool record) {
    // Addresses on the other families pass through unchanged even past the top; the callers check
    // them against the size. For example, an 89C2051 (0x800 bytes) at counter 0x805 reads position
    // 0x005.
    if (!family_.twentyPin || address < chip_.size) return address;
    const uint32_t wrapped = address % chip_.size;
    if (record) Warning(now, "counter past the top: " + Hex(address) + " wraps to " + Hex(wrapped));
    return wrapped;
}

// A programmed bit counts only from its lockFrom_ time, so on the WD family, with its 10 ms lock
// delay, the chip stays unlocked for that long after the pulse.
uint8_t FlashChip::EffectiveLocks(uint64_t now) const {
    uint8_t bits = 0;
    for (int i = 0; i < 3; ++i)
        if ((state_.lockBits & (1 << i)) && now >= lockFrom_[i]) bits |= static_cast<uint8_t>(1 << i);
    return bits;
}

std::string FlashChip::What(const Pulse& p) const { return std::string(OperationName(p.mode)) + " pulse"; }

std::string FlashChip::At(const Pulse& p) const { return p.mode == M::WriteCode ? " at " + Hex(p.address) : ""; }

// Clearing judged means PulseEnds never runs for this pulse, and later steadiness checks skip it.
void FlashChip::Lose(uint64_t now, std::string why) {
    Violation(now, std::move(why));
    pulse_.judged = false;
}

// ---- Line changes

void FlashChip::LinesChanged(const SocketLines& lines, uint64_t now) {
    // The supply is handled first so that the later handlers see the new powered_. Steadiness is
    // checked before the PROG edge, so an address or data change in the same update as the pulse
    // end still loses the pulse.
    const Signals s = Read(lines);
    if (s.supply != powered_) {
        if (s.supply)
            PowerUp(s, now);
        else
            PowerDown(now);
    }
    if (s.vpp != vpp_) VppChanged(s.vpp, now);
    if (s.resetHeld != resetHeld_) {
        // The counter restarts when RST rises from GND, but only while the chip is powered.
        if (!s.resetHeld && powered_) counter_ = 0;  // RST rising from GND
        resetHeld_ = s.resetHeld;
    }
    if (s.clock != clock_) ClockChanged(s, now);
    // A pulse that began in a read mode is never judged, so switching to a programming mode during
    // it is reported here instead.
    if (s.mode != mode_) {
        if (pulse_.judged)
            Lose(now, "mode pins changed during the " + What(pulse_) + At(pulse_));
        else if (pulseLine_ && powered_ && IsProgramming(s.mode))
            Violation(now, "mode pins changed to a programming mode during a pulse");
        mode_ = s.mode;
    }
    if (pulse_.judged) CheckPulseSteady(lines, now);
    if (s.pulse != pulseLine_) {
        pulseLine_ = s.pulse;
        if (s.pulse)
            PulseStarts(s, lines, now);
        else if (pulse_.judged)
            PulseEnds(now);
        else if (!powered_ && pulseUnpowered_)
            Violation(now, "pulse with the supply off");
    }
    // Contention means the board drives the lines while the chip would drive them too.
    BothDrive(lines.bus && Drives(s), now);
}

// As DriveData: powered, in a read mode, and with the programming voltage where the family reads with it.
bool FlashChip::Drives(const Signals& s) const {
    return powered_ && s.supply && IsRead(s.mode) && !(family_.vppForReads && !s.vpp);
}

// Any pending write cycle is forgotten. A supply cycle after the first WD erase pass is what lets
// the second pass erase.
void FlashChip::PowerUp(const Signals& s, uint64_t now) {
    powered_ = true;
    if (s.vpp) Violation(now, "supply came up with the programming voltage applied");
    if (family_.twentyPin) {
        if (!s.resetHeld) Violation(now, "supply came up with RST high");
        if (s.clock) Violation(now, "supply came up with XTAL1 high");
    }
    counter_ = 0;
    clockCounted_ = false;
    busyUntil_ = 0;
    pulseUnpowered_ = false;
    if (erasePasses_ == 1) cycledSincePass_ = true;
}

// A two-pass erase cycle under way ends here and is judged by EndEraseCycle.
void FlashChip::PowerDown(uint64_t now) {
    if (pulse_.judged) Lose(now, "supply switched off during the " + What(pulse_) + At(pulse_));
    if (now < busyUntil_) Violation(now, "supply switched off during the write cycle" + At(lastPulse_));
    if (vpp_) Violation(now, "supply switched off with the programming voltage applied");
    if (erasing_) EndEraseCycle(now);
    powered_ = false;
}

// Switching on restarts the setup time and drops the hold check, which concerns only the voltage
// the last pulse had.
void FlashChip::VppChanged(bool on, uint64_t now) {
    vpp_ = on;
    if (on) {
        vppSince_ = now;
        holdFrom_.reset();
        if (!powered_) Violation(now, "programming voltage applied with the supply off");
        return;
    }
    // Example with a 10 µs hold: if the voltage is switched off 4 µs after a pulse ends, it is
    // recorded as "removed 4.0 µs after the write pulse at …".
    if (!powered_) return;
    if (pulse_.judged)
        Lose(now, "programming voltage removed during the " + What(pulse_) + At(pulse_));
    else if (family_.vppSetupHold && holdFrom_ && now - *holdFrom_ < family_.vppSetupHold)
        Violation(now, "programming voltage removed " + Duration(now - *holdFrom_) + " after the " + What(lastPulse_) +
                           At(lastPulse_));
    if (erasing_) EndEraseCycle(now);
}

// The 20-pin chips' address counter steps on the rising edge of XTAL1.
void FlashChip::ClockChanged(const Signals& s, uint64_t now) {
    clock_ = s.clock;
    if (!powered_ || s.resetHeld) {
        clockCounted_ = false;
        return;
    }
    if (s.clock) {
        if (now < busyUntil_)
            Violation(now, "counter advanced during the write cycle at " + Hex(counter_));
        else if (busyUntil_ && now < busyUntil_ + family_.counterAfterWriteCycle)
            Violation(now, "counter advanced " + Duration(now - busyUntil_) + " after the write cycle at " + Hex(counter_));
        // The counter steps even when the edge was reported as a violation.
        ++counter_;
        clockRose_ = now;
        clockCounted_ = true;
    } else if (clockCounted_) {
        if (now - clockRose_ < family_.counterClockHighMin)
            Violation(now, "XTAL1 high for only " + Duration(now - clockRose_) + " at counter " + Hex(counter_));
        clockCounted_ = false;
    }
}

// Address and data must hold still while PROG is low.
void FlashChip::CheckPulseSteady(const SocketLines& lines, uint64_t now) {
    // Address steadiness matters only for writes; data steadiness matters for writes, lock-byte
    // writes and fuse writes. A change between floating and driven counts as a change.
    const FlashMode m = pulse_.mode;
    if (m == M::WriteCode && Address(lines) != pulse_.address)
        Lose(now, "address changed during the " + What(pulse_) + At(pulse_));
    else if ((m == M::WriteCode || m == M::WriteLockBits || m == M::WriteFuse) && DataIn(lines) != pulse_.data)
        Lose(now, "data changed during the " + What(pulse_) + At(pulse_));
}

// ---- Pulses

void FlashChip::PulseStarts(const Signals& s, const SocketLines& lines, uint64_t now) {
    // The rest state leaves the line asserted across power cycles: only a pulse
    // that begins and ends without supply is one the chip cannot have taken.
    pulseUnpowered_ = !powered_;
    // The pulse in modes that are not programming is ignored, but it still sets pulseUnpowered_.
    if (!powered_) return;
    if (!IsProgramming(s.mode)) return;  // PROG is only an input in the other modes
    // The pulse is recorded before the checks, and only the first reason that applies (busy,
    // erasing, no voltage) is reported.
    pulse_ = {true, s.mode, now, Address(lines), DataIn(lines)};
    if (now < busyUntil_)
        Lose(now, What(pulse_) + " during write cycle" + At(pulse_));
    else if (erasing_)
        Lose(now, What(pulse_) + " during erase cycle" + At(pulse_));
    else if (!vpp_)
        Lose(now, What(pulse_) + " without programming voltage" + At(pulse_));
}

// The three single-bit lock modes and the lock-byte write all share the lock limits.
PulseLimits FlashChip::Limits(FlashMode m) const {
    switch (m) {
        case M::WriteCode: return family_.write;
        case M::ChipErase: return family_.erase;
        case M::WriteFuse: return family_.fuse;
        default: return family_.lock;
    }
}

// A pulse that is too short does nothing. A maximum of 0 means there is no upper limit, and a
// pulse that is too long only warns. A setup time that is too short is reported, but the pulse
// still takes effect.
void FlashChip::PulseEnds(uint64_t now) {
    pulse_.judged = false;
    const uint64_t width = now - pulse_.start;
    const PulseLimits limits = Limits(pulse_.mode);
    if (width < limits.min) {
        Violation(now, What(pulse_) + " too short (" + Duration(width) + ", at least " + Duration(limits.min) + ")" +
                           At(pulse_));
        return;
    }
    if (limits.max && width > limits.max)
        Warning(now, What(pulse_) + " longer than " + Duration(limits.max) + " (" + Duration(width) + ")" + At(pulse_));
    if (family_.vppSetupHold && pulse_.start - vppSince_ < family_.vppSetupHold)
        Violation(now, "programming voltage set up only " + Duration(pulse_.start - vppSince_) + " before the " +
                           What(pulse_) + At(pulse_));
    holdFrom_ = now;
    lastPulse_ = pulse_;
    // Any pulse other than an erase between the two erase passes starts the count over.
    if (family_.twoPassErase && pulse_.mode != M::ChipErase) erasePasses_ = 0;  // the passes must follow each other

    // An erase and the single lock-bit pulses do not use the data lines, so they are not warned
    // about floating data.
    if (pulse_.mode != M::ChipErase && pulse_.mode != M::WriteLockBit1 && pulse_.mode != M::WriteLockBit2 &&
        pulse_.mode != M::WriteLockBit3 && !pulse_.data)
        Warning(now, What(pulse_) + " with the data lines floating" + At(pulse_));
    const uint8_t data = pulse_.data.value_or(0xFF);  // floating lines read as pulled up
    switch (pulse_.mode) {
        case M::WriteCode: Program(data, now); break;
        case M::ChipErase:
            // On the WD family the pulse only starts the erase cycle; the memory is cleared later,
            // in EndEraseCycle.
            if (family_.twoPassErase) {
                erasing_ = true;
                eraseStart_ = now;
            } else {
                Erase();
            }
            break;
        case M::WriteLockBit1: ProgramLock(0x01, data, now); break;
        case M::WriteLockBit2: ProgramLock(0x02, data, now); break;
        case M::WriteLockBit3: ProgramLock(0x04, data, now); break;
        case M::WriteLockBits:  // P0.7 = 0 sets LB1, P0.6 LB2, P0.5 LB3
            // For example, data 0x7F gives 0x01 (LB1 only), and data 0x1F gives 0x07 (all three
            // bits).
            ProgramLock(static_cast<uint8_t>((~data >> 7 & 1) | (~data >> 5 & 2) | (~data >> 3 & 4)), data, now);
            break;
        // Data bit 0 low enables the serial fuse, and high disables it.
        case M::WriteFuse: state_.serialFuseEnabled = !(data & 0x01); break;
        default: break;
    }
}

// Lock Bit-1 refuses the byte without starting a write cycle. A byte beyond the memory also starts
// no cycle. A stuck byte still starts one.
void FlashChip::Program(uint8_t data, uint64_t end) {
    if (EffectiveLocks(end) & 0x01) {
        Violation(end, "programming refused: Lock Bit-1" + At(pulse_));
        return;
    }
    const uint32_t address = Position(pulse_.address, end, true);
    if (address >= chip_.size) {
        Warning(end, "write beyond the memory" + At(pulse_));
        return;
    }
    const bool stuck = std::find(stuck_.begin(), stuck_.end(), address) != stuck_.end();
    // For example, programming 0xF0 and then 0x3C leaves 0x30. Floating data (0xFF) changes
    // nothing but still starts a write cycle.
    if (address < state_.memory.size() && !stuck) state_.memory[address] &= data;  // cells only go from 1 to 0
    StartWriteCycle(data, end);
}

// Only the bits the family has are kept, so a 20-pin LB3 is dropped. A bit that is already set
// keeps its earlier lockFrom_ time.
void FlashChip::ProgramLock(uint8_t bits, uint8_t data, uint64_t end) {
    bits &= family_.lockBitsPresent;
    for (int i = 0; i < 3; ++i)
        if ((bits & (1 << i)) && !(state_.lockBits & (1 << i))) lockFrom_[i] = end + family_.lockDelay;
    state_.lockBits |= bits;
    if (family_.lockStartsWriteCycle) StartWriteCycle(data, end);
}

// Until busyUntil_, every read mode returns pollData_ with bit 7 complemented.
void FlashChip::StartWriteCycle(uint8_t data, uint64_t end) {
    busyUntil_ = end + writeCycle_;
    pollData_ = data;
}

// The serial fuse stays as it was.
void FlashChip::Erase() {
    state_.memory.assign(chip_.size, 0xFF);
    state_.lockBits = 0;
    lockFrom_ = {};
}

// A two-pass erase cycle ends when the programming voltage or the supply goes.
void FlashChip::EndEraseCycle(uint64_t now) {
    // The WD family needs two full 150 ms cycles with a supply cycle between them. A second pass
    // without that supply cycle is reported and then counts as a new first pass, because
    // erasePasses_ stays at 1.
    erasing_ = false;
    const uint64_t ran = now - eraseStart_;
    if (ran < family_.eraseCycle) {
        Violation(now, "erase cycle cut short after " + Duration(ran));
        erasePasses_ = 0;
        return;
    }
    if (erasePasses_ == 1 && cycledSincePass_) {
        Erase();
        erasePasses_ = 0;
        return;
    }
    if (erasePasses_ == 1) Violation(now, "erase cycle without a supply cycle since the last one: nothing erased");
    erasePasses_ = 1;
    cycledSincePass_ = false;
}

// ---- Reads

std::optional<uint8_t> FlashChip::DriveData(const SocketLines& lines, uint64_t now) {
    // This is called both when the bench reads and when the board drives the lines, to test for
    // contention. Messages are recorded only for real reads.
    if (!powered_ || !lines.SupplyOn()) return std::nullopt;
    const Signals s = Read(lines);
    if (!IsRead(s.mode)) return std::nullopt;
    const bool reading = !lines.bus;  // the bench takes the lines now; otherwise it only looks for contention
    if (family_.vppForReads && !s.vpp) {
        if (reading) Violation(now, "read without programming voltage at " + Hex(Address(lines)));
        return std::nullopt;
    }
    // During a write cycle, polling answers in every read mode, whatever the address.
    const uint8_t value = now < busyUntil_ ? static_cast<uint8_t>(pollData_ ^ 0x80)  // data polling
                                           : ReadByte(s.mode, lines, now, reading);
    return family_.twentyPin ? Reverse(value) : value;
}

// A record of false suppresses the messages, so a contention probe cannot report a read.
uint8_t FlashChip::ReadByte(FlashMode mode, const SocketLines& lines, uint64_t now, bool record) {
    switch (mode) {
        case M::ReadCode: {
            const uint32_t address = Position(Address(lines), now, record);
            if (address >= chip_.size) {
                if (record) Warning(now, "read beyond the memory at " + Hex(address));
                return 0xFF;
            }
            // Lock Bit-2 hides the code behind a fixed pattern.
            if (EffectiveLocks(now) & 0x02) return kLockedReadPattern;
            return address < state_.memory.size() ? state_.memory[address] : 0xFF;
        }
        case M::ReadSignature: {
            const uint32_t address = Position(Address(lines), now, record);
            for (int i = 0; i < chip_.signatureCount; ++i)
                if (chip_.signature[i].address == address) return chip_.signature[i].value;
            return 0xFF;
        }
        case M::ReadLockBits: {
            uint8_t value = 0xFF;
            const uint8_t locks = EffectiveLocks(now);
            // Each effective bit clears its mapped bit. On the ISP family ({2,1,0}) all three bits
            // give 0xF8; on the WD family ({2,3,4}) LB1 and LB2 give 0xF3.
            for (int i = 0; i < 3; ++i)
                if ((locks & (1 << i)) && family_.lockReadBits[i] >= 0)
                    value &= static_cast<uint8_t>(~(1 << family_.lockReadBits[i]));
            return value;
        }
        case M::ReadFuse: return state_.serialFuseEnabled ? 0xFE : 0xFF;
        default: return 0xFF;
    }
}

}  // namespace sim
