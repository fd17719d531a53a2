// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev back end against a model of the kernel's parallel-port driver:
// the port opened once and its state kept by the kernel between commands, a
// port another holds waited for outside the kernel and reported with its
// holder after a bounded wait, a claim never cut short by a stop nor left
// half-done, and every failing call ending the command with the system's
// reason. Then whole commands of both programs through it.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <linux/parport.h>
#include <linux/ppdev.h>

#include <signal.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "FakeMainView.h"
#include "FakeParports.h"
#include "KernelParport.h"
#include "SocketProbe.h"
#include "io/HardwarePorts.h"
#include "shell/CorvinaDevice.h"
#include "shell/CorvinaMain.h"
#include "shell/QuillonDevice.h"
#include "shell/QuillonMain.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

using namespace std::chrono_literals;

TEST(Parports, TheKernelsListGivesEachPortItsAddressAndDevice) {
    FakeParports system;
    const std::vector<io::Parport> expected{
        {0, 0x378, system.Device(0)}, {1, 0x278, system.Device(1)}, {3, 0xD010, system.Device(3)}};
    EXPECT_EQ(io::ListParports(system.paths), expected);
    EXPECT_EQ(io::ParportAt(0xD010, system.paths), expected[2]);
    EXPECT_EQ(io::ParportAt(0x3BC, system.paths), std::nullopt);
    EXPECT_EQ(io::ParportNumbered(1, system.paths), expected[1]);
    EXPECT_EQ(io::ParportNumbered(2, system.paths), std::nullopt) << "its address is not a number";
    EXPECT_EQ(io::ListParports({system.root / "missing", "/dev"}), std::vector<io::Parport>{});

    EXPECT_EQ(io::ParportHolder(0, system.paths), std::nullopt);
    system.Holder(0, "none");
    EXPECT_EQ(io::ParportHolder(0, system.paths), std::nullopt);
    system.Holder(0, "lp0");
    EXPECT_EQ(io::ParportHolder(0, system.paths), "lp0");
}

// A port at 0x378 with the kernel's driver in front of it.
struct PpdevPort {
    FakeParports system;
    sim::Bench bench{0x378};
    KernelParport kernel{bench, 0x378, system.Device(0), system.Record(0)};
    io::PpdevPortIo port;
    explicit PpdevPort(std::chrono::milliseconds patience = 100ms) : port(system.paths, kernel.Calls(), patience) {}
};

TEST(Ppdev, OpensThePortOnceAndGetsItsOwnValuesBackAtEveryClaim) {
    PpdevPort p;
    ASSERT_EQ(p.port.Claim(0x378), "");
    EXPECT_EQ(p.bench.ControlPort(), KernelParport::kInitialControl) << "a new device starts with the kernel's state";
    p.port.PortOut(0x37A, 0x0F);
    p.port.PortOut(0x378, 0x15);
    EXPECT_EQ(p.bench.ControlPort(), 0x0F);
    EXPECT_EQ(p.bench.DataPort(), 0x15);
    EXPECT_EQ(p.port.PortIn(0x378), 0x15);
    EXPECT_EQ(p.port.PortIn(0x379), p.bench.PortIn(0x379)) << "the status register, at base + 1";
    p.port.Release();

    p.kernel.HeldByAnother();  // the printer driver prints, with its own state
    p.kernel.ReleasedByAnother();
    EXPECT_EQ(p.bench.ControlPort(), KernelParport::kInitialControl);
    ASSERT_EQ(p.port.Claim(0x378), "");
    p.port.Release();
    ASSERT_EQ(p.port.Claim(0x378), "");
    EXPECT_EQ(p.kernel.Restored(), (std::vector<uint8_t>{0x0C, 0x0F, 0x0F})) << "release saves, claim restores";
    EXPECT_EQ(p.kernel.Opens(), 1);
    EXPECT_EQ(p.bench.UnclaimedAccesses(), 0u);
}

struct BusyCase {
    const char* holder;  // as the kernel names it; empty: it does not say
    const char* says;
};

class PpdevBusy : public testing::TestWithParam<BusyCase> {};

TEST_P(PpdevBusy, AClaimWaitsAtMostItsPatienceThenSaysWhoHoldsThePort) {
    PpdevPort p;
    p.kernel.HeldByAnother(GetParam().holder);
    const std::string busy = p.port.Claim(0x378);
    EXPECT_NE(busy.find("The parallel port at 0x378 (" + p.system.Device(0) + ")"), std::string::npos) << busy;
    EXPECT_NE(busy.find(GetParam().says), std::string::npos) << busy;
    EXPECT_EQ(p.port.LastRefusal(), io::PpdevPortIo::Refusal::Busy);
    EXPECT_EQ(p.kernel.Waiting(), 0) << "no device left on the kernel's wait list";

    p.kernel.ReleasedByAnother();
    EXPECT_EQ(p.port.Claim(0x378), "") << "the port once it is free";
}

INSTANTIATE_TEST_SUITE_P(
    Holders, PpdevBusy,
    testing::Values(BusyCase{"lp0", "held by the kernel's printer driver (lp0)"},
                    BusyCase{"ppdev0", "held by another program that uses"}, BusyCase{"ppa", "kernel driver ppa"},
                    BusyCase{"", "another program or driver (for example the printer driver lp) holds it"}));

TEST(Ppdev, AHolderThatLetsGoWithinTheWaitHandsThePortOver) {
    PpdevPort p(2000ms);
    p.kernel.HeldByAnother();
    std::thread printer([&] {
        std::this_thread::sleep_for(30ms);
        p.kernel.ReleasedByAnother();
    });
    EXPECT_EQ(p.port.Claim(0x378), "");
    printer.join();
    p.port.PortOut(0x378, 0x15);
    EXPECT_EQ(p.bench.DataPort(), 0x15);
}

// Two programs on one port: while the first holds it, the second waits in
// the program, not in the kernel, whose one lock for every ppdev call would
// keep the first from letting go; it has the port as soon as the first does.
TEST(PpdevWait, TheSecondProgramHasThePortAsSoonAsTheFirstLetsGo) {
    PpdevPort p(2000ms);
    io::PpdevPortIo first(p.system.paths, p.kernel.Calls(), 2000ms);
    ASSERT_EQ(first.Claim(0x378), "");
    std::atomic<bool> letGo{false};
    std::string second;
    bool waited = false;
    std::thread program([&] {
        second = p.port.Claim(0x378);
        waited = letGo.load();
    });
    std::this_thread::sleep_for(100ms);
    letGo.store(true);
    first.Release();
    const auto releasedAt = std::chrono::steady_clock::now();
    program.join();
    EXPECT_EQ(second, "");
    EXPECT_TRUE(waited) << "not before the first let go";
    EXPECT_LT(std::chrono::steady_clock::now() - releasedAt, 1000ms) << "well within its wait";
    EXPECT_EQ(p.kernel.Holder(), "ppdev0");
    EXPECT_EQ(p.kernel.ClaimsThatSlept(), 0) << "no claim slept inside the driver's lock";
    EXPECT_EQ(p.kernel.ClaimsOpenToStops(), 0);
}

struct RaceCase {
    const char* what;
    bool givenBack;  // the other lets go while the claim sleeps
    bool signal;     // and a signal comes with the handover
    std::chrono::milliseconds heldFor;  // else it lets go this much later; 0: not within the wait
    bool claimed;
};

class PpdevRace : public testing::TestWithParam<RaceCase> {};

// The printer driver takes the port between the program's look at the
// kernel's record and its claim: the claim sleeps in the kernel, no longer
// than the backstop, and is finished by claiming again, never dropped; the
// device stays open, with its own values, and the stop signals wait.
TEST_P(PpdevRace, AClaimThatLosesTheRaceIsFinishedOrTakenOffTheWaitList) {
    const RaceCase& c = GetParam();
    PpdevPort p(c.claimed ? 2000ms : 100ms);
    p.kernel.TakenAtNextClaim("lp0", c.givenBack);
    if (c.signal) p.kernel.SignalAtHandover();
    std::thread printer;
    if (c.heldFor > 0ms)
        printer = std::thread([&] {
            std::this_thread::sleep_for(c.heldFor);
            p.kernel.ReleasedByAnother();
        });
    sigset_t before, after;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    struct sigaction alarmBefore {}, alarmAfter {};
    sigaction(SIGALRM, nullptr, &alarmBefore);
    const std::string said = p.port.Claim(0x378);
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    sigaction(SIGALRM, nullptr, &alarmAfter);
    if (printer.joinable()) printer.join();

    EXPECT_EQ(p.kernel.ClaimsThatSlept(), 1) << "only the claim that lost the race";
    EXPECT_EQ(p.kernel.ClaimsOpenToStops(), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1})
        EXPECT_EQ(sigismember(&before, signal), sigismember(&after, signal)) << "signal " << signal << " as it was";
    EXPECT_EQ(alarmBefore.sa_handler, alarmAfter.sa_handler) << "the alarm's handler as it was";
    if (c.claimed) {
        EXPECT_EQ(said, "");
        EXPECT_EQ(p.kernel.Opens(), 1) << "never closed and opened again";
        EXPECT_EQ(p.kernel.Holder(), "ppdev0");
        p.port.PortOut(0x378, 0x15);
        EXPECT_EQ(p.bench.DataPort(), 0x15) << "the port is this program's";
    } else {
        EXPECT_NE(said.find("held by the kernel's printer driver (lp0)"), std::string::npos) << said;
        EXPECT_EQ(p.kernel.Waiting(), 0) << "nothing left on the kernel's wait list";
        p.kernel.ReleasedByAnother();
        EXPECT_EQ(p.kernel.Holder(), "none") << "the port goes to no program that gave up on it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Races, PpdevRace,
    testing::Values(RaceCase{"let go while the claim sleeps", true, false, 0ms, true},
                    RaceCase{"let go with a signal", true, true, 0ms, true},
                    RaceCase{"let go after the backstop", false, false, 100ms, true},
                    RaceCase{"held past the wait", false, false, 0ms, false}),
    [](const testing::TestParamInfo<RaceCase>& testInfo) {
        std::string name;
        for (const char* c = testInfo.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

struct WaitEndCase {
    const char* what;
    bool stops;  // a stop ends the wait; else its time
};

class PpdevWaitEnds : public testing::TestWithParam<WaitEndCase> {};

// A wait that ends without the port, by its time or a stop, keeps the
// device: the next claim gets this program's own values back, not the
// kernel's initial 0x0C (programming voltage on).
TEST_P(PpdevWaitEnds, WithoutThePortKeepsTheDeviceForTheProgramsOwnValues) {
    const bool stops = GetParam().stops;
    PpdevPort p(stops ? 10'000ms : 100ms);
    ASSERT_EQ(p.port.Claim(0x378), "");
    p.port.PortOut(0x37A, 0x0F);
    p.port.Release();
    p.kernel.HeldByAnother("lp0");
    int asked = 0;
    const std::string said = p.port.Claim(0x378, [&] { return stops && ++asked == 3; });
    using Refusal = io::PpdevPortIo::Refusal;
    EXPECT_EQ(p.port.LastRefusal(), stops ? Refusal::Interrupted : Refusal::Busy) << said;
    if (stops) {
        EXPECT_EQ(asked, 3) << "it ended as soon as the stop came";
    }
    EXPECT_EQ(p.kernel.OpenDevices(), 1);
    p.kernel.ReleasedByAnother();
    ASSERT_EQ(p.port.Claim(0x378), "");
    EXPECT_EQ(p.kernel.Restored(), (std::vector<uint8_t>{0x0C, 0x0F}));
    EXPECT_EQ(p.kernel.Opens(), 1);
    EXPECT_EQ(p.kernel.ClaimsThatSlept(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, PpdevWaitEnds,
                         testing::Values(WaitEndCase{"its time", false}, WaitEndCase{"a stop", true}),
                         [](const testing::TestParamInfo<WaitEndCase>& testInfo) {
                             return testInfo.param.stops ? "Stop" : "Time";
                         });

struct FailureCase {
    unsigned long call;
    int error;
    const char* says;
};

class PpdevFailure : public testing::TestWithParam<FailureCase> {};

// Nothing fails silently: a refused open or claim says why, and a register
// call that fails in the middle of a command throws with the port and the reason.
TEST_P(PpdevFailure, EndsWithThePortAndTheSystemsReason) {
    const FailureCase& c = GetParam();
    PpdevPort p;
    const bool claiming = c.call == KernelParport::kOpen || c.call == PPCLAIM;
    if (!claiming) {
        ASSERT_EQ(p.port.Claim(0x378), "");
    }
    p.kernel.Fail(c.call, c.error);
    std::string said;
    if (claiming) {
        said = p.port.Claim(0x378);
        using Refusal = io::PpdevPortIo::Refusal;
        EXPECT_EQ(p.port.LastRefusal(), c.error == EACCES   ? Refusal::NoPermission
                                        : c.error == ENOENT ? Refusal::NoDevice
                                                            : Refusal::NoAccess);
    } else {
        try {
            if (c.call == PPWDATA) p.port.PortOut(0x378, 0x15);
            if (c.call == PPWCONTROL) p.port.PortOut(0x37A, 0x0F);
            if (c.call == PPRSTATUS) p.port.PortIn(0x379);
            if (c.call == PPRDATA) p.port.PortIn(0x378);
        } catch (const io::PortError& error) {
            said = error.what();
        }
        EXPECT_NE(said.find("The parallel port at 0x378 (" + p.system.Device(0) + ") stopped answering"),
                  std::string::npos)
            << said;
    }
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PpdevFailure,
    testing::Values(FailureCase{KernelParport::kOpen, EACCES, "parport0: Permission denied"},
                    FailureCase{KernelParport::kOpen, ENOENT, "parport0: No such file or directory"},
                    FailureCase{PPCLAIM, ENXIO, "parport0: claim: No such device or address"},
                    FailureCase{PPWDATA, EIO,
                                "stopped answering: writing its data register failed: Input/output error"},
                    FailureCase{PPWCONTROL, ENODEV, "writing its control register failed: No such device"},
                    FailureCase{PPRSTATUS, EIO, "reading its status register failed: Input/output error"},
                    FailureCase{PPRDATA, EIO, "reading its data register failed: Input/output error"}));

TEST(HardwarePorts, APortCardGoesThroughPpdevAndABusyPortIsSaidAsSuch) {
    FakeParports system;
    sim::Bench bench{0xD010};
    KernelParport kernel{bench, 0xD010, system.Device(3), system.Record(3)};
    int permissionCalls = 0;
    io::HardwarePortIo port([&](unsigned long, unsigned long, int) { return ++permissionCalls, 0; }, system.paths,
                            kernel.Calls());
    ASSERT_EQ(port.Claim(0xD010), "");
    EXPECT_EQ(permissionCalls, 0) << "no direct I/O on a card's range";
    EXPECT_FALSE(port.HasTimerPorts());
    port.PortOut(0xD010, 0x15);
    EXPECT_EQ(bench.DataPort(), 0x15);
    port.Release();

    kernel.HeldByAnother();
    const std::string busy = port.Claim(0xD010);
    EXPECT_EQ(busy.find("Cannot reach"), std::string::npos) << "busy, not out of reach: " << busy;
    EXPECT_NE(busy.find("did not come free"), std::string::npos) << busy;
}

// As root, direct I/O could reach 0x378, but the system lists a port there:
// the command goes through ppdev, so that the kernel keeps its printer driver
// off the port, and a port the printer driver holds is busy for root too.
// Direct I/O is for a standard port the system does not list.
TEST(HardwarePorts, APortTheSystemListsGoesThroughPpdevEvenWhereDirectIoWould) {
    FakeParports system;
    sim::Bench bench{0x378};
    KernelParport kernel{bench, 0x378, system.Device(0), system.Record(0)};
    int permissionCalls = 0;
    io::HardwarePortIo port([&](unsigned long, unsigned long, int) { return ++permissionCalls, 0; }, system.paths,
                            kernel.Calls());
    ASSERT_EQ(port.Claim(0x378), "");
    EXPECT_EQ(permissionCalls, 0);
    EXPECT_EQ(kernel.Holder(), "ppdev0");
    EXPECT_FALSE(port.HasTimerPorts());
    port.Release();

    kernel.HeldByAnother("lp0");
    const std::string busy = port.Claim(0x378);
    EXPECT_NE(busy.find("held by the kernel's printer driver (lp0)"), std::string::npos) << busy;
    EXPECT_EQ(permissionCalls, 0) << "no way round the printer driver";
    kernel.ReleasedByAnother();

    ASSERT_EQ(port.Claim(0x3BC), "");  // nothing is sent: the fake grants no real port
    EXPECT_GT(permissionCalls, 0) << "direct I/O";
    EXPECT_TRUE(port.HasTimerPorts());
    port.Release();
    EXPECT_EQ(kernel.Holder(), "none");
}

// Whole commands through the ppdev back end and the kernel's driver, as the
// window runs them: start-up, then several commands, each with its own claim.
template <class State, class Logic, class Device>
struct ProgramOnPpdev {
    FakeParports system;
    sim::Bench bench{0x378};
    KernelParport kernel{bench, 0x378, system.Device(0), system.Record(0)};
    io::PpdevPortIo port{system.paths, kernel.Calls(), 100ms};
    io::Timer timer{port, bench};  // no timer ports through ppdev: the (virtual) clock counts
    io::Board board{port, timer};
    State state;
    Device device{state, board};
    FakeMainView view;
    Logic logic{
        state, view, {port, timer, board, &device}, shell::SettingsLocation("Program.set", {system.root.path()})};
};

TEST(PpdevCommands, ACorvinaWriteNeverPowersTheChipWithTheProgrammingVoltageOn) {
    ProgramOnPpdev<shell::CorvinaState, shell::CorvinaMain, shell::CorvinaDevice> p;
    const auto chip = sim::FlashChip::Make("89C52");
    p.bench.Insert(chip.get());
    SupplyWatch supply;
    p.bench.Watch(&supply);
    p.logic.FormCreate();
    p.view.items[Ctl::cboType] = 1;  // 89C52
    p.logic.cboTypeChange();
    // The one thing ppdev cannot spare a program: a newly opened device's
    // first claim writes the kernel's 0x0C, programming voltage on with the
    // supply off, until the rest that follows at once takes it off.
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{"programming voltage applied with the supply off"});
    chip->ClearEvents();

    for (uint32_t a = 0; a < 0x2000; ++a) p.state.DataBuffer[a] = static_cast<uint16_t>((a * 7 + 3) & 0xFF);
    p.logic.cmdWriteClick();
    p.logic.cmdVerifyClick();
    p.logic.cmdBlankChkClick();
    ASSERT_EQ(p.view.boxes.size(), 3u);
    EXPECT_EQ(p.view.boxes[0].text, "Programming/Verify OK");
    EXPECT_EQ(p.view.boxes[1].text, "Verify OK");
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
    EXPECT_EQ(p.kernel.Opens(), 1);
    // Each claim after the first gets the rest state's control register back: programming voltage off.
    ASSERT_EQ(p.kernel.Restored().size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(p.kernel.Restored()[i], 0x0F) << "claim " << i;
    ASSERT_FALSE(supply.powerUps.empty());
    for (const sim::SocketLines& lines : supply.powerUps)
        EXPECT_TRUE(lines.controlPort & 0x02) << "the supply came on with the programming voltage off";
    EXPECT_EQ(p.bench.UnclaimedAccesses(), 0u);
    p.bench.Watch(nullptr);
}

TEST(PpdevCommands, AQuillonWriteRunsThroughTheKernelsClaims) {
    ProgramOnPpdev<shell::QuillonState, shell::QuillonMain, shell::QuillonDevice> p;
    const auto chip = sim::EepromChip::Make("28C64");  // the default device
    p.bench.Insert(chip.get());
    p.logic.FormCreate();
    for (uint32_t a = 0; a < 0x40; ++a) p.state.DataBuffer[a] = static_cast<uint16_t>((a * 7 + 3) & 0xFF);
    p.view.texts[Ctl::edtBufEnd] = "003F";
    p.logic.edtBufEndExit();
    p.logic.cmdWriteClick();
    p.logic.cmdVerifyClick();
    ASSERT_EQ(p.view.boxes.size(), 2u);
    EXPECT_EQ(p.view.boxes[0].text, "Programming/Verify OK");
    EXPECT_EQ(p.view.boxes[1].text, "Verify OK");
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
    EXPECT_EQ(p.kernel.Opens(), 1);
    ASSERT_EQ(p.kernel.Restored().size(), 3u);
    EXPECT_EQ(p.kernel.Restored()[1], 0x0F);
    EXPECT_EQ(p.kernel.Restored()[2], 0x0F);
    EXPECT_EQ(p.bench.UnclaimedAccesses(), 0u);
}

// A port that another program holds, or that stops answering in the middle
// of a write: the command ends with a message and the board is rested where
// the port allows; nothing says "OK".
TEST(PpdevCommands, ABusyPortOrOneThatStopsAnsweringEndsTheCommandWithWhy) {
    struct Case {
        const char* what;
        std::function<void(KernelParport&)> trouble;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"busy", [](KernelParport& k) { k.HeldByAnother(); }, {"did not come free within 0.1 s"}},
        {"lost once", [](KernelParport& k) { k.Fail(PPWDATA, EIO, 20000); },
         {"stopped answering: writing its data register failed: Input/output error",
          "The command was cut short; the board is at rest."}},
        {"lost for good", [](KernelParport& k) { k.Fail(PPWDATA, ENODEV, 20000, true); },
         {"stopped answering: writing its data register failed: No such device",
          "could not be put at rest: switch the board off"}},
    };
    for (const Case& c : cases) {
        ProgramOnPpdev<shell::CorvinaState, shell::CorvinaMain, shell::CorvinaDevice> p;
        const auto chip = sim::FlashChip::Make("89C51");
        p.bench.Insert(chip.get());
        p.logic.FormCreate();
        for (uint32_t a = 0; a < 0x1000; ++a) p.state.DataBuffer[a] = 0x5A;
        c.trouble(p.kernel);
        p.logic.cmdWriteClick();
        ASSERT_EQ(p.view.boxes.size(), 1u) << c.what;
        EXPECT_EQ(p.view.boxes[0].title, "WRITE");
        EXPECT_EQ(p.view.boxes[0].kind, Box::Error) << c.what;
        for (const std::string& part : c.says)
            EXPECT_NE(p.view.boxes[0].text.find(part), std::string::npos) << c.what << ": " << p.view.boxes[0].text;
        EXPECT_FALSE(p.logic.Busy());
        if (std::string(c.what) == "lost once") {
            EXPECT_FALSE(p.bench.Lines().SupplyOn()) << "rested";
        }
    }
}

}  // namespace
}  // namespace test
