// SPDX-License-Identifier: GPL-3.0-or-later
// Direct I/O without hardware, and what the user is told when the port
// cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "io/HardwarePorts.h"

namespace test {
namespace {

// Direct I/O with the kernel's permission call faked: which ranges are asked
// for and given back. Nothing is sent, so no real port is touched.
struct FakePermission {
    // One call to the faked permission function: the first port, how many ports and whether they
    // are asked for (1) or given back (0). The defaulted == lets whole call lists be compared.
    struct Call {
        unsigned long from, count;
        int on;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::vector<unsigned long> refused;  // ranges, by their first port, that are not granted
    // The callback stands in for the kernel's port permission call. It fails with EPERM only when
    // a range whose first port is in refused is asked for; giving a range back always succeeds.
    io::DirectPortIo port{[this](unsigned long from, unsigned long count, int on) {
        calls.push_back({from, count, on});
        if (on && std::find(refused.begin(), refused.end(), from) != refused.end()) {
            errno = EPERM;
            return -1;
        }
        return 0;
    }};
    // Returns the calls made since the last Take and clears the list, so each check sees only the
    // calls of the step before it.
    std::vector<Call> Take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<FakePermission::Call>;

// A claim asks for three ports from the base, then two from 0x42 and one at 0x61, the timer ports;
// a release gives them back in the same order.
Calls Grant(unsigned long base) { return {{base, 3, 1}, {0x42, 2, 1}, {0x61, 1, 1}}; }
Calls GiveBack(unsigned long base) { return {{base, 3, 0}, {0x42, 2, 0}, {0x61, 1, 0}}; }
Calls Then(Calls first, const Calls& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A second claim of the base already held makes no permission calls, and a second release finds
// nothing left to give back.
TEST(DirectIo, ClaimingTheGrantedBaseAgainKeepsTheGrant) {
    FakePermission system;
    EXPECT_EQ(system.port.Claim(0x378), "");
    EXPECT_EQ(system.Take(), Grant(0x378));
    EXPECT_EQ(system.port.Claim(0x378), "");
    EXPECT_EQ(system.Take(), Calls{});
    system.port.Release();
    EXPECT_EQ(system.Take(), GiveBack(0x378));
    system.port.Release();
    EXPECT_EQ(system.Take(), Calls{}) << "nothing left to give back";
}

// Moving to another base gives back all three ranges of the old one before asking for the new.
TEST(DirectIo, ClaimingAnotherBaseGivesTheOldGrantBackFirst) {
    FakePermission system;
    ASSERT_EQ(system.port.Claim(0x378), "");
    system.Take();
    EXPECT_EQ(system.port.Claim(0x278), "");
    EXPECT_EQ(system.Take(), Then(GiveBack(0x378), Grant(0x278)));
    system.port.Release();
    EXPECT_EQ(system.Take(), GiveBack(0x278)) << "the range that was granted";
}

TEST(DirectIo, ARefusedClaimLeavesNothingGranted) {
    FakePermission system;
    system.refused = {0x3BC};
    // The old base's grant is held when the refused claim starts, so its release can be seen
    // below.
    ASSERT_EQ(system.port.Claim(0x378), "");
    system.Take();
    EXPECT_EQ(system.port.Claim(0x3BC), "ioperm 0x3BC: Operation not permitted");
    // The old grant is given back before the new base is asked for, and the refused range is not
    // given back since it was never granted.
    EXPECT_EQ(system.Take(), Then(GiveBack(0x378), {{0x3BC, 3, 1}}));
    system.port.Release();
    // After the refusal nothing is held, so Release makes no calls.
    EXPECT_EQ(system.Take(), Calls{});

    system.refused = {0x61};  // the timer ports: the base is given back too
    EXPECT_EQ(system.port.Claim(0x278), "ioperm of the timer ports: Operation not permitted");
    // With 0x61 refused, the base and 0x42 are given back after being granted, but 0x61 is not,
    // since it was never granted.
    EXPECT_EQ(system.Take(), Then(Grant(0x278), {{0x278, 3, 0}, {0x42, 2, 0}}));
    system.port.Release();
    EXPECT_EQ(system.Take(), Calls{});
}

// The failure text by its cause: what the user can do about that one, root
// only where nothing else is left, and both back ends' reasons.
TEST(PortAccess, TheFailureTextGivesTheAdviceOfItsCause) {
    using Refusal = io::PpdevPortIo::Refusal;
    // none lists no ports; card lists parport1 at 0xD010 with its device node.
    const std::vector<io::Parport> none, card{{1, 0xD010, "/dev/parport1"}};
    // menu or option is what the failure text offers as the way to choose another port.
    const std::string menu = "the Port menu", option = "-p (lpt1, lpt2, lpt3, /dev/parportN or the port's address)";
    // Each part in says must appear in the text, and none of the parts in never.
    struct Case {
        const char* what;
        io::PortFailure failure;
        std::vector<const char*> says, never;
    };
    // Root is suggested only when the system has no port at all at a standard address; a listed
    // port at another address is named instead, a refused device node points to group lp, a
    // missing node to loading ppdev, and any other failure back to the -p choice with both back
    // ends' reasons.
    const Case cases[] = {
        {"no port at all, a standard address", {0x378, "ioperm 0x378: Operation not permitted", "no port", Refusal::NoPort, none, menu},
         {"at 0x378: the system has no parallel port there. It has none", "with the Port menu", "sudo modprobe parport_pc",
          "running as root is the one way left"},
         {"group lp"}},
        {"a card elsewhere", {0x278, "ioperm 0x278: Operation not permitted", "no port", Refusal::NoPort, card, option},
         {"It has parport1 at 0xD010.", "with -p (lpt1"}, {"root", "modprobe", "group lp", "Port menu"}},
        {"no port at a card's address", {0xD000, "only for LPT-1 to LPT-3", "no port", Refusal::NoPort, none, option},
         {"It has none", "modprobe"}, {"root", "group lp"}},
        {"no permission", {0x378, "ioperm 0x378: Operation not permitted", "/dev/parport0: Permission denied",
                           Refusal::NoPermission, card, menu},
         {"may not use the port's device", "group lp", "log out and in again", "ppdev: /dev/parport0: Permission denied",
          "Direct I/O: ioperm 0x378: Operation not permitted"},
         {"root", "modprobe"}},
        {"no device node", {0x378, "not used for a port the system has", "/dev/parport0: No such file or directory",
                            Refusal::NoDevice, card, menu},
         {"the system has the port, but not its device", "sudo modprobe ppdev", "ppdev: /dev/parport0: No such file"},
         {"root", "group lp", "Port menu"}},
        {"another failure", {0x378, "ioperm 0x378: Operation not permitted", "/dev/parport0: claim: No such device",
                             Refusal::NoAccess, card, option},
         {"Check that the port chosen with -p", "claim: No such device"}, {"root", "group lp", "modprobe"}},
    };
    for (const Case& c : cases) {
        const std::string text = io::PortAccessFailure(c.failure);
        for (const char* part : c.says) EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << part << "\n" << text;
        for (const char* part : c.never) EXPECT_EQ(text.find(part), std::string::npos) << c.what << ": " << part << "\n" << text;
    }
}

}  // namespace
}  // namespace test
