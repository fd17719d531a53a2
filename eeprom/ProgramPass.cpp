// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/ProgramPass.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "eeprom/LoadTiming.h"
#include "io/Timer.h"

namespace eeprom {
namespace {

using device::Outcome;

// A page whose load overran the window is loaded again; this many loads in
// all before the port is judged too slow.
constexpr int kLoadTries = 3;
// A sector that reads back wrong after its cycle is loaded again, at most twice.
constexpr int kSectorTries = 3;

bool Polled(const Job& job) { return job.writeDelayTicks == kPolledTicks; }

using io::TicksFor;

// One look at the part: the last byte written reads back with I/O7
// complemented while its cycle runs.
bool StillBusy(Job& job, uint16_t data) {
    EepromSocket& s = job.s;
    s.ReleaseBus();
    s.EnableDeviceOutput();
    s.ReadDataByte();
    s.DisableDeviceOutput();
    return ((s.DataByte ^ data) & 0x80) != 0;
}

// Two reads while the part's outputs are enabled: during a write cycle the
// toggle bit (I/O6) differs between them on the parts that have one.
std::pair<uint8_t, uint8_t> TwoReads(Job& job) {
    EepromSocket& s = job.s;
    s.ReleaseBus();
    s.EnableDeviceOutput();
    s.ReadDataByte();
    const auto first = static_cast<uint8_t>(s.DataByte);
    s.ReadDataByte();
    s.DisableDeviceOutput();
    return {first, static_cast<uint8_t>(s.DataByte)};
}

// What a look right after a cycle began shows of the part.
enum class Shown { Busy, Nothing, Unsure };

// An empty socket reads 0xFF, its lines pulled up. A part in its write cycle
// reads the last byte written with I/O7 complemented, and toggles I/O6 where
// it has a toggle bit: any 0 or any change is a part. Two reads of 0xFF after
// a byte with I/O7 high are a socket where no cycle began; after a byte with
// I/O7 low they could be a part without a toggle bit, in its cycle.
Shown LookAtCycleStart(Job& job, uint16_t data) {
    const auto [first, second] = TwoReads(job);
    if (first != 0xFF || second != 0xFF) return Shown::Busy;
    return (data & 0x80) ? Shown::Nothing : Shown::Unsure;
}

// The toggle bit still changing: the cycle runs.
bool Toggling(Job& job) {
    const auto [first, second] = TwoReads(job);
    return ((first ^ second) & 0x40) != 0;
}

// Data polling: the last byte written reads back with I/O7 complemented until
// the cycle ends. The read that decides a time-out comes after the deadline,
// so a program held up by the system never gives up on a part that finished.
bool AwaitCycleEnd(Job& job, uint16_t data) {
    EepromSocket& s = job.s;
    const uint64_t started = s.ClockNow();
    const uint64_t timeout = WriteCycleTimeoutNs(job.chip);
    s.ReleaseBus();  // the bus register stops driving before the part's outputs do
    s.EnableDeviceOutput();
    bool done = false;
    for (;;) {
        const bool late = s.ClockNow() - started > timeout;
        s.ReadDataByte();
        done = ((s.DataByte ^ data) & 0x80) == 0;
        if (done || late) break;
    }
    s.DisableDeviceOutput();
    return done;
}

// The end of a protection sequence's cycle: after it the address polled holds
// the array's byte, not the sequence's, so the toggle bit tells instead; the
// read that decides a time-out comes after the deadline, as in polling.
bool AwaitToggleEnd(Job& job) {
    const uint64_t started = job.s.ClockNow();
    for (;;) {
        const bool late = job.s.ClockNow() - started > WriteCycleTimeoutNs(job.chip);
        if (!Toggling(job)) return true;
        if (late) return false;
    }
}

// The end of the write cycle that began at `cycle` and loaded `data` at
// `last`: the fixed delay, or polling. A part still busy at the end of the
// fixed delay needs a longer one: found at the first cycle, not at the verify
// after the whole chip; the cycle it is in is let finish before the board
// rests. A byte that looks busy and never ends its cycle is one the part did
// not take, not a short delay.
Outcome EndOfCycle(Job& job, uint32_t cycle, uint32_t last, uint16_t data) {
    if (Polled(job)) {
        if (!AwaitCycleEnd(job, data)) return Outcome::CycleNotEndedAt(last, WriteCycleTimeoutNs(job.chip));
        return Outcome::Good();
    }
    job.s.DelayWrite(job.writeDelayTicks);
    if (!job.judgeDelay || !StillBusy(job, data)) return Outcome::Good();
    if (AwaitCycleEnd(job, data)) return Outcome::StillBusyAt(cycle);
    job.judgeDelay = false;
    return Outcome::Good();
}

// A stop before the cycle at `address`: the chip changed from `first` on, or
// not at all before the pass's first cycle.
Outcome StoppedBefore(uint32_t address, uint32_t first) {
    return address == first ? Outcome::StoppedIn(device::Stage::BeforeChange)
                            : Outcome::StoppedAt(address, device::Stage::Changing);
}

// The chip's bytes from `first` on as it holds them now.
std::vector<uint16_t> ReadBytes(Job& job, uint32_t first, size_t count) {
    EepromSocket& s = job.s;
    std::vector<uint16_t> held(count);
    s.ReleaseBus();  // the bus register may still drive the last byte loaded
    s.EnableDeviceOutput();
    for (uint32_t k = 0; k < count; ++k) {
        s.PresentAddress(first + k);
        s.ReadDataByte();
        held[k] = s.DataByte;
    }
    s.DisableDeviceOutput();
    return held;
}

// A pass's first write cycles, watched. A look as the first begins tells a
// part from an empty socket. A read after each of the first two tells whether
// the part took any byte it was to change: a protected part starts its cycle
// and stores nothing. It takes two such bytes to tell (one alone could be a
// worn cell). Either ends the pass there, with nothing else on the chip
// touched; after two cycles the watch ends, its reads costing time.
class WriteWatch {
public:
    explicit WriteWatch(Job& job) : job_(job) {}

    bool Open() const { return open_; }

    // Before a cycle that writes `bytes` from `first`, `held` what the chip
    // holds there now.
    void Before(uint32_t first, std::span<const uint16_t> bytes, std::vector<uint16_t> held) {
        if (cycles_++ == 0) firstCycle_ = first;
        cycle_ = first;
        bytes_ = bytes;
        held_ = std::move(held);
    }

    // Right after the cycle began, `data` the last byte loaded.
    Outcome Began(uint16_t data) {
        if (looked_) return Outcome::Good();
        looked_ = true;
        shown_ = LookAtCycleStart(job_, data);
        return shown_ == Shown::Nothing ? Outcome::NoPartAt(firstCycle_) : Outcome::Good();
    }

    // After the cycle's end, judged as `ended`.
    Outcome Ended(const Outcome& ended) {
        if (!open_) return ended;
        const std::vector<uint16_t> now = ReadBytes(job_, cycle_, bytes_.size());
        for (size_t k = 0; k < bytes_.size(); ++k) {
            if ((bytes_[k] & 0xFF) == held_[k]) continue;
            ++asked_;
            took_ = took_ || now[k] != held_[k];
            blank_ = blank_ && now[k] == 0xFF;
        }
        const bool undecided = !took_ && (asked_ == 0 || (asked_ < 2 && ended.good));
        if (undecided && cycles_ < kWatchedCycles) return ended;
        open_ = false;
        if (undecided) return ended;
        if (took_) return ended;
        if (shown_ == Shown::Unsure && blank_) return Outcome::NoPartAt(firstCycle_);
        if (job_.chip.softwareProtection && !job_.protect) return Outcome::NotTakenAt(firstCycle_);
        return ended;
    }

private:
    Job& job_;
    bool open_ = true;
    bool looked_ = false;
    Shown shown_ = Shown::Busy;
    uint32_t firstCycle_ = 0;
    uint32_t cycle_ = 0;
    std::span<const uint16_t> bytes_;
    std::vector<uint16_t> held_;
    static constexpr int kWatchedCycles = 2;
    int cycles_ = 0;
    size_t asked_ = 0;
    bool took_ = false, blank_ = true;
};

// ---- A byte per cycle

Outcome BytePass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    EepromSocket& s = job.s;
    WriteWatch watch(job);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t a = first + static_cast<uint32_t>(i);
        if (job.progress.StopRequested()) return StoppedBefore(a, first);
        counter.Next(a);
        const bool watched = watch.Open();
        if (watched) watch.Before(a, bytes.subspan(i, 1), ReadBytes(job, a, 1));
        s.PresentAddress(a);
        s.DataByte = bytes[i];
        s.ShiftOutData();  // the bus register drives the byte
        s.PulseWrite();
        if (watched)
            if (Outcome began = watch.Began(bytes[i]); !began.good) return began;
        Outcome ended = EndOfCycle(job, a, a, bytes[i]);
        if (watched) ended = watch.Ended(ended);
        if (!ended.good) return ended;
    }
    return Outcome::Good();
}

// ---- Page loads

uint32_t PageOf(const Job& job, uint32_t address) { return address & ~(job.chip.pageBytes - 1u); }

// A load the part takes, or one that only times the port: the same writes,
// but the bus register's byte never driven onto the data lines.
enum class Load { Taken, Timed };

// One byte's load: its address (the low byte alone where the high one holds),
// the data, and the strobe, timed.
void LoadByte(Job& job, uint32_t address, uint16_t data, bool lowOnly, Load load, LoadTiming& timing) {
    EepromSocket& s = job.s;
    if (lowOnly) {
        s.AddressLow = address & 0xFF;
        s.SendAddressLow();
    } else {
        s.PresentAddress(address);
    }
    s.DataByte = data;
    if (load == Load::Taken) {
        s.ShiftOutData();
    } else {
        s.LoadBusRegister();
        s.ReleaseBus();  // where ShiftOutData's last write drives the lines
    }
    s.StartWrite();
    timing.Fell(s.ClockNow());
    const uint64_t beforeRise = s.ClockNow();
    s.EndWrite();
    timing.Rose(beforeRise, s.ClockNow());
}

// A protection sequence's loads, at the addresses the part decodes.
void LoadSequence(Job& job, std::span<const ProtectionLoad> sequence, Load load, LoadTiming& timing) {
    for (const ProtectionLoad& step : sequence)
        LoadByte(job, step.address & (job.chip.size - 1u), step.data, false, load, timing);
}

// Loads the bytes into one page from `first` on, with the settling gaps:
// the enable sequence first where the part is kept protected, then the
// page's high address once, and per byte its low address, the data and the
// strobe.
LoadTiming LoadPage(Job& job, uint32_t first, std::span<const uint16_t> bytes, Load load = Load::Taken) {
    LoadTiming timing;
    if (job.protect) LoadSequence(job, EnableProtection(), load, timing);
    for (size_t i = 0; i < bytes.size(); ++i) LoadByte(job, first + static_cast<uint32_t>(i), bytes[i], i > 0, load, timing);
    return timing;
}

// Before the first cycle, the first cycle's load (a whole sector, or the
// window's bytes of the first page) made with the part deselected, which
// ignores it, and the data lines left alone: a port too slow for the loads is
// refused before anything is written. The slowest load must leave a fifth of
// the window spare; a load the system held up is timed again.
Outcome PortFitsPageLoads(Job& job, uint32_t first, std::span<const uint16_t> bytes) {
    EepromSocket& s = job.s;
    const uint32_t page = PageOf(job, first);
    const size_t n = job.chip.wholeSector ? job.chip.pageBytes : std::min<size_t>(bytes.size(), page + job.chip.pageBytes - first);
    if (n < 2 && !job.protect) return Outcome::Good();  // one byte cannot miss the window
    const std::vector<uint16_t> values(n, 0xFF);  // the bytes' values do not change the time a load takes
    uint64_t slowest = 0;
    s.DeselectDevice();
    for (int load = 0; load < kLoadTries; ++load) {
        slowest = LoadPage(job, job.chip.wholeSector ? page : first, values, Load::Timed).Slowest();
        if (slowest <= kByteLoadWindowNs * 4 / 5) break;
    }
    s.SelectDevice();
    if (slowest > kByteLoadWindowNs * 4 / 5) return Outcome::PortTooSlowBeforeAnyCycle(slowest);
    return Outcome::Good();
}

// One page's load and cycle. A load that overran the window (the program was
// held up) started the cycle early with part of the page: once that cycle is
// surely over, the whole page is loaded again.
Outcome LoadAndWrite(Job& job, uint32_t first, std::span<const uint16_t> bytes, WriteWatch* watch = nullptr) {
    const uint32_t last = first + static_cast<uint32_t>(bytes.size()) - 1;
    for (int load = 1;; ++load) {
        const LoadTiming timing = LoadPage(job, first, bytes);
        if (timing.Slowest() <= kByteLoadWindowNs) {
            job.s.DelayWrite(TicksFor(kByteLoadWindowNs));  // the cycle begins as the window closes
            if (watch)
                if (Outcome began = watch->Began(bytes.back()); !began.good) return began;
            const Outcome ended = EndOfCycle(job, first, last, bytes.back());
            return watch ? watch->Ended(ended) : ended;
        }
        job.s.DelayWrite(TicksFor(kByteLoadWindowNs + WriteCycleTimeoutNs(job.chip)));
        if (timing.Fastest() > kByteLoadWindowNs || load == kLoadTries) return Outcome::PortTooSlowAt(first, timing.Fastest());
    }
}

// The window's bytes of each page in one cycle (the 28C256 writes only the bytes loaded).
Outcome PagePass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    WriteWatch watch(job);
    size_t i = 0;
    while (i < bytes.size()) {
        const uint32_t a = first + static_cast<uint32_t>(i);
        if (job.progress.StopRequested()) return StoppedBefore(a, first);
        const size_t n = std::min<size_t>(bytes.size() - i, PageOf(job, a) + job.chip.pageBytes - a);
        for (size_t k = 0; k < n; ++k) counter.Next(a + static_cast<uint32_t>(k));
        const bool watched = watch.Open();
        if (watched) watch.Before(a, bytes.subspan(i, n), ReadBytes(job, a, n));
        if (Outcome o = LoadAndWrite(job, a, bytes.subspan(i, n), watched ? &watch : nullptr); !o.good) return o;
        i += n;
    }
    return Outcome::Good();
}

// ---- Whole sectors

// The first byte of the sector that reads back other than loaded, or none.
Outcome CheckSector(Job& job, uint32_t base, const std::vector<uint16_t>& sector) {
    const std::vector<uint16_t> read = ReadBytes(job, base, sector.size());
    for (uint32_t k = 0; k < sector.size(); ++k)
        if (read[k] != sector[k]) return Outcome::FailedAt(base + k, read[k], sector[k]);
    return Outcome::Good();
}

Outcome SectorPass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    const uint32_t end = first + static_cast<uint32_t>(bytes.size());
    std::vector<uint16_t> sector(job.chip.pageBytes);
    WriteWatch watch(job);
    for (uint32_t base = PageOf(job, first); base < end; base += job.chip.pageBytes) {
        const uint32_t from = std::max(base, first), to = std::min<uint32_t>(base + job.chip.pageBytes, end);
        if (job.progress.StopRequested()) return StoppedBefore(from, first);  // never within a sector's load
        const bool watched = watch.Open();
        if (watched || to - from < job.chip.pageBytes) sector = ReadBytes(job, base, sector.size());
        if (watched) watch.Before(base, sector, sector);  // the span sees the bytes filled in below
        for (uint32_t a = from; a < to; ++a) {
            counter.Next(a);
            sector[a - base] = bytes[a - first];
        }
        for (int load = 1;; ++load) {
            if (Outcome o = LoadAndWrite(job, base, sector, watched && load == 1 ? &watch : nullptr); !o.good) return o;
            const Outcome check = CheckSector(job, base, sector);
            if (check.good) break;
            if (load == kSectorTries) return check;
        }
    }
    return Outcome::Good();
}

}  // namespace

Outcome ProtectionPass(Job& job, std::span<const ProtectionLoad> sequence) {
    EepromSocket& s = job.s;
    s.ForgetAddressHigh();
    if (job.progress.StopRequested()) return Outcome::StoppedIn(device::Stage::BeforeChange);
    // The port timed first, with the part deselected, as before a page load.
    uint64_t slowest = 0;
    s.DeselectDevice();
    for (int load = 0; load < kLoadTries; ++load) {
        LoadTiming timing;
        LoadSequence(job, sequence, Load::Timed, timing);
        slowest = timing.Slowest();
        if (slowest <= kByteLoadWindowNs * 4 / 5) break;
    }
    s.SelectDevice();
    if (slowest > kByteLoadWindowNs * 4 / 5) return Outcome::PortTooSlowBeforeAnyCycle(slowest);
    const uint32_t at = sequence.back().address & (job.chip.size - 1u);
    // A sequence held up past the window is, on a part that takes plain
    // writes, a write of its first loads (and of a whole sector on the
    // 29C256): what their pages hold is read first, to tell afterwards.
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> pages;
    for (const ProtectionLoad& step : sequence) {
        const uint32_t page = PageOf(job, step.address & (job.chip.size - 1u));
        if (std::none_of(pages.begin(), pages.end(), [&](const auto& p) { return p.first == page; }))
            pages.emplace_back(page, ReadBytes(job, page, job.chip.pageBytes));
    }
    bool heldUp = false;
    for (int load = 1;; ++load) {
        LoadTiming timing;
        LoadSequence(job, sequence, Load::Taken, timing);
        s.DelayWrite(TicksFor(kByteLoadWindowNs));  // the cycle begins as the window closes
        if (timing.Slowest() <= kByteLoadWindowNs) break;
        // Held up past the window: once the cycle it may have started is surely over, again.
        heldUp = true;
        s.DelayWrite(TicksFor(WriteCycleTimeoutNs(job.chip)));
        if (load == kLoadTries) return Outcome::PortTooSlowAt(at, timing.Slowest());
    }
    // A part in the sequence's cycle toggles I/O6; an empty socket reads 0xFF throughout.
    if (LookAtCycleStart(job, sequence.back().data) != Shown::Busy) return Outcome::NoPartAt(at);
    if (Polled(job)) {
        if (!AwaitToggleEnd(job)) return Outcome::CycleNotEndedAt(at, WriteCycleTimeoutNs(job.chip));
    } else {
        s.DelayWrite(job.writeDelayTicks);
        if (Toggling(job))
            return AwaitToggleEnd(job) ? Outcome::StillBusyAt(at)
                                       : Outcome::CycleNotEndedAt(at, WriteCycleTimeoutNs(job.chip));
    }
    if (!heldUp) return Outcome::Good();
    for (const auto& [page, held] : pages) {
        const std::vector<uint16_t> now = ReadBytes(job, page, held.size());
        for (size_t k = 0; k < held.size(); ++k)
            if (now[k] != held[k]) return Outcome::SequenceTakenAt(page + static_cast<uint32_t>(k), now[k], held[k]);
    }
    return Outcome::Good();
}

Outcome ProgramPass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    job.s.ForgetAddressHigh();  // a pass starts: the high address is sent afresh
    // A kept protection opens every byte's load with its sequence: a load of
    // more than one byte, timed like a page's.
    if (job.chip.pageBytes == 1 && !job.protect) return BytePass(job, first, bytes, counter);
    if (job.progress.StopRequested()) return StoppedBefore(first, first);  // before the port is timed
    if (Outcome fits = PortFitsPageLoads(job, first, bytes); !fits.good) return fits;
    if (job.chip.wholeSector) return SectorPass(job, first, bytes, counter);
    return PagePass(job, first, bytes, counter);
}

}  // namespace eeprom
