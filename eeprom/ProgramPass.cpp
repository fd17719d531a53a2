// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/ProgramPass.h"

#include <algorithm>
#include <limits>
#include <vector>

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

// ---- A byte per cycle

Outcome BytePass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    EepromSocket& s = job.s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t a = first + static_cast<uint32_t>(i);
        if (job.progress.StopRequested()) return StoppedBefore(a, first);
        counter.Next(a);
        s.PresentAddress(a);
        s.DataByte = bytes[i];
        s.ShiftOutData();  // the bus register drives the byte
        s.PulseWrite();
        if (Outcome o = EndOfCycle(job, a, a, bytes[i]); !o.good) return o;
    }
    return Outcome::Good();
}

// ---- Page loads

uint32_t PageOf(const Job& job, uint32_t address) { return address & ~(job.chip.pageBytes - 1u); }

// From one strobe to the next, as the clock saw it after each.
struct LoadTiming {
    uint64_t slowest = 0;
    uint64_t fastest = std::numeric_limits<uint64_t>::max();
};

// A load the part takes, or one that only times the port: the same writes,
// but the bus register's byte never driven onto the data lines.
enum class Load { Taken, Timed };

// Loads the bytes into one page from `first` on, with the settling gaps:
// the page's high address once, then per byte its low address, the data and
// the strobe.
LoadTiming LoadPage(Job& job, uint32_t first, std::span<const uint16_t> bytes, Load load = Load::Taken) {
    EepromSocket& s = job.s;
    LoadTiming timing;
    uint64_t lastStrobe = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t a = first + static_cast<uint32_t>(i);
        if (i == 0) {
            s.PresentAddress(a);
        } else {
            s.AddressLow = a & 0xFF;
            s.SendAddressLow();
        }
        s.DataByte = bytes[i];
        if (load == Load::Taken) {
            s.ShiftOutData();
        } else {
            s.LoadBusRegister();
            s.ReleaseBus();  // where ShiftOutData's last write drives the lines
        }
        s.PulseWrite();
        const uint64_t now = s.ClockNow();
        if (i > 0) {
            timing.slowest = std::max(timing.slowest, now - lastStrobe);
            timing.fastest = std::min(timing.fastest, now - lastStrobe);
        }
        lastStrobe = now;
    }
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
    if (n < 2) return Outcome::Good();  // one byte cannot miss the window
    const std::vector<uint16_t> values(n, 0xFF);  // the bytes' values do not change the time a load takes
    uint64_t slowest = 0;
    s.DeselectDevice();
    for (int load = 0; load < kLoadTries; ++load) {
        slowest = LoadPage(job, job.chip.wholeSector ? page : first, values, Load::Timed).slowest;
        if (slowest <= kByteLoadWindowNs * 4 / 5) break;
    }
    s.SelectDevice();
    if (slowest > kByteLoadWindowNs * 4 / 5) return Outcome::PortTooSlowBeforeAnyCycle(slowest);
    return Outcome::Good();
}

// One page's load and cycle. A load that overran the window (the program was
// held up) started the cycle early with part of the page: once that cycle is
// surely over, the whole page is loaded again.
Outcome LoadAndWrite(Job& job, uint32_t first, std::span<const uint16_t> bytes) {
    const uint32_t last = first + static_cast<uint32_t>(bytes.size()) - 1;
    for (int load = 1;; ++load) {
        const LoadTiming timing = LoadPage(job, first, bytes);
        if (timing.slowest <= kByteLoadWindowNs) {
            job.s.DelayWrite(TicksFor(kByteLoadWindowNs));  // the cycle begins as the window closes
            return EndOfCycle(job, first, last, bytes.back());
        }
        job.s.DelayWrite(TicksFor(kByteLoadWindowNs + WriteCycleTimeoutNs(job.chip)));
        if (timing.fastest > kByteLoadWindowNs || load == kLoadTries) return Outcome::PortTooSlowAt(first, timing.fastest);
    }
}

// The window's bytes of each page in one cycle (the 28C256 writes only the bytes loaded).
Outcome PagePass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint32_t a = first + static_cast<uint32_t>(i);
        if (job.progress.StopRequested()) return StoppedBefore(a, first);
        const size_t n = std::min<size_t>(bytes.size() - i, PageOf(job, a) + job.chip.pageBytes - a);
        for (size_t k = 0; k < n; ++k) counter.Next(a + static_cast<uint32_t>(k));
        if (Outcome o = LoadAndWrite(job, a, bytes.subspan(i, n)); !o.good) return o;
        i += n;
    }
    return Outcome::Good();
}

// ---- Whole sectors

// The sector's bytes as the chip holds them now.
void ReadSector(Job& job, uint32_t base, std::vector<uint16_t>& sector) {
    EepromSocket& s = job.s;
    s.ReleaseBus();  // the bus register may still drive the last byte loaded
    s.EnableDeviceOutput();
    for (uint32_t k = 0; k < sector.size(); ++k) {
        s.PresentAddress(base + k);
        s.ReadDataByte();
        sector[k] = s.DataByte;
    }
    s.DisableDeviceOutput();
}

// The first byte of the sector that reads back other than loaded, or none.
Outcome CheckSector(Job& job, uint32_t base, const std::vector<uint16_t>& sector) {
    std::vector<uint16_t> read(sector.size());
    ReadSector(job, base, read);
    for (uint32_t k = 0; k < sector.size(); ++k)
        if (read[k] != sector[k]) return Outcome::FailedAt(base + k, read[k], sector[k]);
    return Outcome::Good();
}

Outcome SectorPass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    const uint32_t end = first + static_cast<uint32_t>(bytes.size());
    std::vector<uint16_t> sector(job.chip.pageBytes);
    for (uint32_t base = PageOf(job, first); base < end; base += job.chip.pageBytes) {
        const uint32_t from = std::max(base, first), to = std::min<uint32_t>(base + job.chip.pageBytes, end);
        if (job.progress.StopRequested()) return StoppedBefore(from, first);  // never within a sector's load
        if (to - from < job.chip.pageBytes) ReadSector(job, base, sector);
        for (uint32_t a = from; a < to; ++a) {
            counter.Next(a);
            sector[a - base] = bytes[a - first];
        }
        for (int load = 1;; ++load) {
            if (Outcome o = LoadAndWrite(job, base, sector); !o.good) return o;
            const Outcome check = CheckSector(job, base, sector);
            if (check.good) break;
            if (load == kSectorTries) return check;
        }
    }
    return Outcome::Good();
}

}  // namespace

Outcome ProgramPass(Job& job, uint32_t first, std::span<const uint16_t> bytes, ByteCounter& counter) {
    job.s.ForgetAddressHigh();  // a pass starts: the high address is sent afresh
    if (job.chip.pageBytes == 1) return BytePass(job, first, bytes, counter);
    if (job.progress.StopRequested()) return StoppedBefore(first, first);  // before the port is timed
    if (Outcome fits = PortFitsPageLoads(job, first, bytes); !fits.good) return fits;
    if (job.chip.wholeSector) return SectorPass(job, first, bytes, counter);
    return PagePass(job, first, bytes, counter);
}

}  // namespace eeprom
