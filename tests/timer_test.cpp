// SPDX-License-Identifier: GPL-3.0-or-later
// The waits, timed on the monotonic clock: each named one no shorter than its
// ticks at 1193182 Hz, the settling tick a minimum gap between a write and
// the next access, on the bench's clock as on the system's; and no timer port
// touched on any path.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "io/Timer.h"
#include "sim/BenchBoard.h"

namespace test {
namespace {

TEST(Timer, TicksBecomeNanosecondsRoundedUp) {
    for (const uint32_t ticks : {1u, 14u, 119u, 2387u, 11932u, 65535u}) {
        const uint64_t ns = io::TicksToNanoseconds(ticks);
        EXPECT_GE(ns * io::kTimerHz, ticks * 1'000'000'000ull) << ticks << ": never shorter";
        EXPECT_LT((ns - 1) * io::kTimerHz, ticks * 1'000'000'000ull) << ticks << ": by less than a nanosecond";
        EXPECT_EQ(io::TicksFor(ns - 1), ticks) << "the ticks that cover a time";
    }
    EXPECT_EQ(io::TicksToNanoseconds(1), 839u);
    EXPECT_EQ(io::TicksFor(150'000), 179) << "150 us is 178.98 ticks: 179";
    EXPECT_EQ(io::TicksFor(1'000'000'000), 0xFFFF) << "at most 65535";
}

// Each named wait on the bench's clock lasts exactly its ticks (the 500 ms
// wait, fifty times 10 ms), and touches no port.
TEST(Timer, EveryNamedDelayLastsItsTicks) {
    struct Delay {
        const char* name;
        void (io::Timer::*wait)();
        uint64_t nanoseconds;
    };
    const Delay delays[] = {
        {"Delay12us", &io::Timer::Delay12us, io::TicksToNanoseconds(14)},
        {"Delay100us", &io::Timer::Delay100us, io::TicksToNanoseconds(119)},
        {"Delay2ms", &io::Timer::Delay2ms, io::TicksToNanoseconds(2387)},
        {"Delay10ms", &io::Timer::Delay10ms, io::TicksToNanoseconds(11932)},
        {"Delay500ms", &io::Timer::Delay500ms, 50 * io::TicksToNanoseconds(11932)},
    };
    for (const Delay& delay : delays) {
        sim::BenchBoard b;
        b.bench.Claim(0x378);
        const uint64_t start = b.bench.Now();
        (b.timer.*delay.wait)();
        EXPECT_EQ(b.bench.Now() - start, delay.nanoseconds) << delay.name;
        EXPECT_EQ(b.bench.AccessCount(), 0u) << delay.name << ": no port is touched to wait";
    }
}

TEST(Timer, Delay500msIsFiftySeparateCountsOf10ms) {
    sim::BenchBoard b;
    b.bench.Claim(0x378);
    int hooks = 0;
    b.timer.OnLongWait([&] { ++hooks; });
    b.timer.Delay500ms();
    EXPECT_EQ(hooks, 50);
}

// A stop is asked for before each 10 ms part: the wait ends before the first
// part that would begin after it, and runs in full when the answer stays no.
TEST(Timer, ALongWaitEndsBeforeItsNextPartOnceAStopIsAskedFor) {
    sim::BenchBoard b;
    b.bench.Claim(0x378);
    const uint64_t tenMs = io::TicksToNanoseconds(11932);
    uint64_t stopAt = 0;
    b.timer.StopLongWaitsWhen([&] { return stopAt && b.bench.Now() >= stopAt; });
    EXPECT_TRUE(b.timer.DelayIn10msParts(50)) << "no stop: in full";
    for (const uint64_t after : {uint64_t(1), 3 * tenMs, 3 * tenMs + 1, 49 * tenMs}) {
        const uint64_t start = b.bench.Now();
        stopAt = start + after;
        EXPECT_FALSE(b.timer.DelayIn10msParts(50)) << after;
        const uint64_t took = b.bench.Now() - start;
        EXPECT_GE(took, after) << "never before the stop";
        EXPECT_LT(took - after, tenMs + 1) << "within 10 ms of it";
    }
    b.timer.StopLongWaitsWhen({});
    stopAt = 1;
    EXPECT_TRUE(b.timer.DelayIn10msParts(3)) << "without the question, a wait always runs in full";
}

// The bench's accesses one by one, as the trace has them.
struct Gaps {
    std::vector<sim::Access> trace;
    // The time from each write to the access after it.
    std::vector<uint64_t> AfterWrites() const {
        std::vector<uint64_t> gaps;
        for (size_t i = 0; i + 1 < trace.size(); ++i)
            if (trace[i].write) gaps.push_back(trace[i + 1].time - trace[i].time);
        return gaps;
    }
};

// The settling tick is a gap, not a wait of its own: after a write the next
// access lands at least a tick later, and where the access itself takes that
// long (1 us, an ISA-speed port) nothing more is spent. A faster port waits
// for the rest of the tick; a write followed by a named wait needs no tick.
TEST(Timer, TheSettlingTickIsAGapBeforeTheNextAccess) {
    const uint64_t tick = io::TicksToNanoseconds(1);
    for (const uint64_t access : {uint64_t(1000), uint64_t(300), uint64_t(0)}) {
        SCOPED_TRACE(access);
        sim::BenchBoard b;
        b.bench.AccessTakes(access);
        b.bench.Claim(0x378);
        b.bench.Trace(true);
        const uint64_t start = b.bench.Now();
        b.board.DataByte = 0xA5;
        b.board.ShiftOutData();  // 26 writes
        b.board.ReadDataByte();  // writes and status reads
        const Gaps gaps{b.bench.Accesses()};
        for (const uint64_t gap : gaps.AfterWrites()) ASSERT_GE(gap, tick);
        const uint64_t writes = b.bench.Writes(0x378), reads = b.bench.Reads(0x379);
        // Every access but the first lands a tick after a write, or its own access time after a read.
        EXPECT_LE(b.bench.Now() - start, (writes + reads) * std::max(access, tick)) << "no wait beyond the gaps";
        if (access >= tick) {
            EXPECT_EQ(b.bench.Now() - start, (writes + reads) * access) << "the gaps cost nothing on a 1 us port";
        }
    }
}

// PulseControlBit0's first write has no tick after it: the pulse is as short
// as the port allows. The write before it still gets its gap.
TEST(Timer, APulseIsAsShortAsThePortAllows) {
    sim::BenchBoard b;
    b.bench.AccessTakes(100);
    b.bench.Claim(0x378);
    b.board.ReleaseBus();
    b.bench.Trace(true);
    b.board.PulseControlBit0();
    const std::vector<sim::Access>& trace = b.bench.Accesses();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_GE(trace[0].time, io::TicksToNanoseconds(1)) << "after the bus release's gap";
    EXPECT_EQ(trace[1].time - trace[0].time, 100u) << "the pulse: one access";
}

// A port back end that keeps its calls, with the moment of each, and touches nothing.
struct CountingPort : io::PortIo {
    std::string Claim(uint16_t, const std::function<bool()>& = {}) override { return {}; }
    void Release() override {}
    void PortOut(uint16_t port, uint16_t) override { Keep(port, true); }
    uint16_t PortIn(uint16_t port) override {
        Keep(port, false);
        return 0xFF;
    }
    void Keep(uint16_t port, bool write) {
        ports.push_back(port);
        writes.push_back(write);
        moments.push_back(std::chrono::steady_clock::now());
    }
    std::vector<uint16_t> ports;
    std::vector<bool> writes;
    std::vector<std::chrono::steady_clock::time_point> moments;
};

// On the system's clock: no wait ends early, the gap after a write is there
// before the next access, and only the parallel port's registers are touched,
// never the PC's timer, speaker or NMI gate.
TEST(Timer, OnTheSystemClockNoWaitEndsEarlyAndNoTimerPortIsTouched) {
    CountingPort port;
    io::SteadyClock clock;
    io::Timer timer(port, clock);
    io::Board board(port, timer);
    for (uint16_t ticks : {1, 14, 119, 1193, 2387}) {
        const auto wanted = std::chrono::nanoseconds(io::TicksToNanoseconds(ticks));
        for (int run = 0; run < 200; ++run) {
            const auto start = std::chrono::steady_clock::now();
            timer.TimerDelay(ticks);
            ASSERT_GE(std::chrono::steady_clock::now() - start, wanted) << ticks << " ticks, run " << run;
        }
    }
    for (int run = 0; run < 100; ++run) {
        board.ReleaseBus();
        board.ReadDataByte();
    }
    // The moments are taken inside the calls: a gap seen there is at least as long at the port.
    for (size_t i = 0; i + 1 < port.moments.size(); ++i) {
        if (!port.writes[i]) continue;
        ASSERT_GE(port.moments[i + 1] - port.moments[i], std::chrono::nanoseconds(io::TicksToNanoseconds(1)))
            << "after write " << i;
    }
    for (const uint16_t touched : port.ports) EXPECT_TRUE(touched >= 0x378 && touched <= 0x37A) << std::hex << touched;
}

// A bench in real time lets no wait end before its time has passed, also
// after the program sat idle (time spent idle is not owed to later waits).
TEST(Timer, ABenchInRealTimeNeverRunsAhead) {
    sim::BenchBoard b;
    b.bench.Claim(0x378);
    b.bench.RunInRealTime(true);
    for (int wait = 0; wait < 3; ++wait) {
        if (wait == 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));  // idle
        const auto start = std::chrono::steady_clock::now();
        const uint64_t virtualStart = b.bench.Now();
        for (int i = 0; i < 2; ++i) b.timer.Delay10ms();
        b.board.ReleaseBus();  // the access after a wait is where the bench catches up
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(b.bench.Now() - virtualStart) -
                                                                std::chrono::milliseconds(5))
            << "wait " << wait;
    }
}

}  // namespace
}  // namespace test
