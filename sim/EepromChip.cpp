// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/EepromChip.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

std::string At(uint32_t address) { return " at " + Hex(address); }

// The page of a cycle the enable sequence began, before its first byte.
constexpr uint32_t kNoPage = 0xFFFFFFFF;

// Nanoseconds where the limits are (90 ns), else as the flash models write it.
std::string Duration(uint64_t ns) {
    char text[32];
    if (ns >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
    else if (ns >= 1'000)
        std::snprintf(text, sizeof text, "%.1f µs", static_cast<double>(ns) / 1e3);
    else
        std::snprintf(text, sizeof text, "%u ns", static_cast<unsigned>(ns));
    return text;
}

}  // namespace

std::unique_ptr<EepromChip> EepromChip::Make(std::string_view name) {
    const EepromFacts* facts = FindEepromFacts(name);
    return facts ? std::make_unique<EepromChip>(*facts) : nullptr;
}

EepromChip::EepromChip(const EepromFacts& facts)
    : part_(facts),
      pageMask_(facts.pageSize - 1),  // at most 64: one bit each in loaded_
      loadWindow_(facts.pageSize > 1 ? kEepromByteLoadWindow : 0),
      writeCycle_(facts.writeCycle) {
    state_.memory.assign(part_.size, 0xFF);
}

EepromChip::Signals EepromChip::Read(const SocketLines& lines) const {
    Signals s{};
    s.supply = lines.SupplyOn();
    s.outputEnabled = !(lines.controlRegister & 0x02);
    s.chipEnabled = !(lines.controlRegister & 0x04);
    switch (part_.strobe) {
        case WriteStrobe::A11: s.writeStrobe = !(lines.addressHigh & 0x08); break;
        case WriteStrobe::Strobe: s.writeStrobe = lines.controlPort & 0x01; break;
        case WriteStrobe::A14: s.writeStrobe = !(lines.addressHigh & 0x40); break;
    }
    return s;
}

// The lines the part lacks (A11 under a 24-pin part's /WE, A14 on the smaller ones) are masked off.
uint32_t EepromChip::Address(const SocketLines& lines) const {
    uint32_t address = lines.addressLow | static_cast<uint32_t>(lines.addressHigh & 0x3F) << 8;
    if (part_.strobe == WriteStrobe::Strobe && (lines.addressHigh & 0x40)) address |= 0x4000;
    if (part_.strobe == WriteStrobe::A14 && !(lines.controlPort & 0x01)) address |= 0x4000;
    return address & (part_.size - 1);
}

bool EepromChip::Stuck(uint32_t address) const { return std::find(stuck_.begin(), stuck_.end(), address) != stuck_.end(); }

// ---- Line changes

void EepromChip::LinesChanged(const SocketLines& lines, uint64_t now) {
    EndStaleSequence(now);
    const Signals s = Read(lines);
    if (s.supply != powered_) {
        if (s.supply)
            PowerUp(s, now);
        else
            PowerDown(now);
    }
    if (pulse_.active && pulse_.refusal == Refusal::None && s.outputEnabled)
        Spoil(now, "/OE went low during the write pulse");

    const bool wasWriting = writeStrobe_ && chipEnabled_;
    const bool writing = s.writeStrobe && s.chipEnabled;
    const bool strobeFell = s.writeStrobe && !writeStrobe_, strobeRose = !s.writeStrobe && writeStrobe_;
    writeStrobe_ = s.writeStrobe;
    chipEnabled_ = s.chipEnabled;
    if (writing && !wasWriting)
        PulseStarts(s, lines, now);
    else if (!writing && wasWriting)
        PulseEnds(lines, now);

    // A /WE pulse that /CE never joins writes nothing.
    if (strobeFell && !s.chipEnabled)
        unselected_ = {true, powered_ ? Refusal::NoChipEnable : Refusal::NoSupply, false, now, Address(lines)};
    if (s.chipEnabled) unselected_.active = false;
    if (strobeRose && unselected_.active) {
        unselected_.active = false;
        Refuse(unselected_, now, lines.bus.has_value());
    }
    BothDrive(lines.bus && powered_ && s.chipEnabled && s.outputEnabled, now);
}

void EepromChip::PowerUp(const Signals& s, uint64_t now) {
    sequence_ = {};
    powered_ = true;
    poweredAt_ = now;
    loading_ = false;
    busyUntil_ = 0;
    if (s.writeStrobe) Warning(now, "supply came up with /WE low");
}

void EepromChip::PowerDown(uint64_t now) {
    if (pulse_.active && pulse_.refusal == Refusal::None) Spoil(now, "supply switched off during the write pulse");
    BreakSequence(now);  // a held load is loaded as it came
    if (now < busyUntil_) {
        // Cut short, the cycle leaves its bytes neither old nor new: the model erases them.
        Violation(now, "supply switched off during the write cycle" + At(lastAddress_) + ": its bytes read 0xFF");
        for (uint32_t i = 0; i <= pageMask_ && stores_; ++i) {
            const uint32_t address = pageBase_ + i;
            if ((loaded_ >> i & 1) && address < state_.memory.size() && !Stuck(address)) state_.memory[address] = 0xFF;
        }
    }
    powered_ = false;
    loading_ = false;
    busyUntil_ = 0;
}

void EepromChip::Spoil(uint64_t now, std::string_view what) {
    Violation(now, std::string(what) + At(pulse_.address));
    pulse_.refusal = Refusal::Recorded;
}

// ---- Write pulses

// At the later of the falling edges of /CE and /WE.
void EepromChip::PulseStarts(const Signals& s, const SocketLines& lines, uint64_t now) {
    pulse_ = {true, Refusal::None, false, now, Address(lines)};
    Refusal& r = pulse_.refusal;
    if (sequence_.matched && !MayContinueSequence(pulse_.address, now)) BreakSequence(now);
    const bool windowOpen = loading_ && now <= loadCloses_;
    if (!powered_)
        r = Refusal::NoSupply;
    else if (s.outputEnabled)
        r = Refusal::OutputEnabled;
    else if (now - poweredAt_ < kEepromPowerUpInhibit)
        r = Refusal::PowerUp;
    else if (sequence_.matched || SequenceStartsAt(pulse_.address, windowOpen, now))
        pulse_.sequenceStep = true;
    else if (windowOpen && pageBase_ == kNoPage)
        ;  // the first byte after the enable sequence: its page starts here
    else if (windowOpen && (pulse_.address & ~pageMask_) == pageBase_)
        pulse_.joinsPage = true;
    else if (windowOpen) {
        r = Refusal::OtherPage;
        loading_ = false;  // the page loaded so far goes to its cycle now
        busyUntil_ = now + writeCycle_;
    } else if (now < busyUntil_)
        r = Refusal::Busy;
}

// At the first of the rising edges of /CE and /WE.
void EepromChip::PulseEnds(const SocketLines& lines, uint64_t now) {
    pulse_.active = false;
    if (pulse_.refusal != Refusal::None) return Refuse(pulse_, now, lines.bus.has_value());
    const uint64_t width = now - pulse_.start;
    if (width < part_.weMin) {
        Violation(now, "write pulse too short (" + Duration(width) + ", at least " + Duration(part_.weMin) + ")" +
                           At(pulse_.address));
        return;
    }
    if (!lines.bus) Warning(now, "write pulse with the data lines floating" + At(pulse_.address));
    const uint8_t data = lines.bus.value_or(0xFF);  // floating lines read as pulled up
    if (pulse_.sequenceStep) return TakeSequenceStep(pulse_.address, data, now);
    Load(pulse_.address, data, now, pulse_.joinsPage);
}

// `meant`: the board drove the data lines, so it meant to write.
void EepromChip::Refuse(const Pulse& pulse, uint64_t now, bool meant) {
    const std::string at = At(pulse.address);
    switch (pulse.refusal) {
        case Refusal::NoSupply:
            if (meant) Violation(now, "write pulse with the supply off" + at);
            break;
        case Refusal::NoChipEnable:
            if (meant) Violation(now, "write pulse without /CE" + at);
            break;
        case Refusal::OutputEnabled:
            if (meant) Violation(now, "write pulse while /OE is low" + at);
            break;
        case Refusal::PowerUp:
            Violation(now, "write pulse " + Duration(pulse.start - poweredAt_) + " after power-up (at least " +
                               Duration(kEepromPowerUpInhibit) + ")" + at);
            break;
        case Refusal::Busy: Violation(now, "write pulse during the write cycle" + at); break;
        case Refusal::OtherPage:
            Violation(now, "write pulse to another page during the page load (page " + Hex(pageBase_) + ")" + at);
            break;
        case Refusal::None:
        case Refusal::Recorded: break;
    }
}

// What a reprogrammed byte that was not loaded reads: neither what it held
// nor the erased 0xFF, and not what it held before the last cycle either, so
// that no routine passes by luck.
uint8_t EepromChip::Indeterminate(uint8_t old) {
    const uint8_t value = static_cast<uint8_t>(old + 0x5B);
    return value == 0xFF ? 0x00 : value;
}

// The byte goes to the page being loaded, or starts a new cycle; either way the
// window (and the cycle after it) runs from this rise.
void EepromChip::Load(uint32_t address, uint8_t data, uint64_t now, bool joinsPage) {
    if (state_.memory.size() != part_.size) state_.memory.resize(part_.size, 0xFF);
    if (!joinsPage) {
        const bool prefixed = loading_ && pageBase_ == kNoPage && pulse_.start <= loadCloses_;
        if (!prefixed) ++writeCycles_;  // the enable sequence began this cycle
        stores_ = prefixed || !state_.protectionOn;
        pageBase_ = address & ~pageMask_;
        loaded_ = 0;
        loading_ = loadWindow_ > 0;
        if (part_.wholeSector && sectorBytesLost_ && stores_)
            for (uint32_t a = pageBase_; a <= pageBase_ + pageMask_; ++a)
                if (!Stuck(a)) state_.memory[a] = Indeterminate(state_.memory[a]);
    }
    if (!Stuck(address) && stores_) state_.memory[address] = data;
    loaded_ |= uint64_t{1} << (address & pageMask_);
    lastAddress_ = address;
    pollData_ = data;
    loadCloses_ = now + loadWindow_;
    busyUntil_ = loadCloses_ + writeCycle_;
}

// ---- Reads

std::optional<uint8_t> EepromChip::DriveData(const SocketLines& lines, uint64_t now) {
    EndStaleSequence(now);
    if (!powered_ || !lines.SupplyOn()) return std::nullopt;
    const Signals s = Read(lines);
    if (!s.chipEnabled || !s.outputEnabled) return std::nullopt;
    // With the bus driving, the bench only looks for contention: no read, no toggle.
    if (now < busyUntil_ || sequence_.matched) return Poll(!lines.bus);
    const uint32_t address = Address(lines);
    return address < state_.memory.size() ? state_.memory[address] : 0xFF;
}

// Data polling: I/O7 the complement of the last byte written, I/O6 toggling on
// each read where the part has a toggle bit, the other bits as written.
uint8_t EepromChip::Poll(bool read) {
    uint8_t value = static_cast<uint8_t>(pollData_ ^ 0x80);
    if (part_.toggleBit) {
        value = static_cast<uint8_t>((value & ~0x40) | (toggle_ ? 0x40 : 0));
        if (read) toggle_ = !toggle_;
    }
    return value;
}

// ---- Software data protection

bool EepromChip::StepFits(const ProtectionStep& step, uint32_t address) const {
    return (step.address & (part_.size - 1)) == address;
}

// The next load of either sequence, at its address, within the window.
bool EepromChip::MayContinueSequence(uint32_t address, uint64_t now) const {
    const size_t k = sequence_.matched;
    if (now > sequence_.lastRise + kEepromByteLoadWindow) return false;
    const auto enable = EnableSequence(), disable = DisableSequence();
    if (!sequence_.disabling && k < enable.size() && StepFits(enable[k], address)) return true;
    return k < disable.size() && StepFits(disable[k], address);
}

// A sequence's first load starts a load of its own, with the part idle.
bool EepromChip::SequenceStartsAt(uint32_t address, bool windowOpen, uint64_t now) const {
    return part_.softwareProtection && !windowOpen && now >= busyUntil_ && StepFits(EnableSequence()[0], address);
}

void EepromChip::TakeSequenceStep(uint32_t address, uint8_t data, uint64_t now) {
    const size_t k = sequence_.matched;
    const auto enable = EnableSequence(), disable = DisableSequence();
    const bool enables = !sequence_.disabling && k < enable.size() && enable[k].data == data;
    const bool disables = k < disable.size() && disable[k].data == data;
    if (!enables && !disables) {
        BreakSequence(now);
        Load(address, data, now, false);
        return;
    }
    if (k == 0) {
        sequence_.heldAddress = address;
        sequence_.heldData = data;
    }
    sequence_.matched = k + 1;
    sequence_.lastRise = now;
    sequence_.disabling = !enables;
    pollData_ = data;
    if (enables && sequence_.matched == enable.size()) {
        // On from here; the bytes loaded next in the window are written in this cycle.
        sequence_ = {};
        state_.protectionOn = true;
        ++writeCycles_;
        loading_ = true;
        pageBase_ = kNoPage;
        loaded_ = 0;
        loadCloses_ = now + kEepromByteLoadWindow;
        busyUntil_ = loadCloses_ + writeCycle_;
    } else if (!enables && sequence_.matched == disable.size()) {
        sequence_ = {};
        state_.protectionOn = false;
        ++writeCycles_;
        loading_ = false;
        busyUntil_ = now + kEepromByteLoadWindow + writeCycle_;
    }
}

// The first load, held, is loaded as it came; later loads of a sequence were
// no bytes of the array.
void EepromChip::BreakSequence(uint64_t now) {
    const Sequence broken = sequence_;
    sequence_ = {};
    if (broken.matched == 0) return;
    if (broken.matched == 1) {
        Load(broken.heldAddress, broken.heldData, broken.lastRise, false);
        return;
    }
    Warning(now, "protection sequence broken off after " + std::to_string(broken.matched) + " loads" +
                     At(broken.heldAddress));
}

// The window runs from a rise to the next fall: a pulse that began within it
// goes on with the sequence however late it ends.
void EepromChip::EndStaleSequence(uint64_t now) {
    if (pulse_.active && pulse_.sequenceStep) return;
    if (sequence_.matched && now > sequence_.lastRise + kEepromByteLoadWindow) BreakSequence(now);
}

}  // namespace sim
