// SPDX-License-Identifier: GPL-3.0-or-later
// A board the program has not rested is never powered as it is. Every
// command begins, on the port it is about to use, with this program's port
// values and then the rest sequence: for a board switched on after the
// start-up with its registers in any state, and for a board on a port chosen
// in the Port menu after the start-up.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FakeMainView.h"
#include "SocketProbe.h"
#include "TempFolder.h"
#include "shell/CorvinaDevice.h"
#include "shell/CorvinaMain.h"
#include "shell/QuillonDevice.h"
#include "shell/QuillonMain.h"
#include "sim/BenchBoard.h"

namespace test {
namespace {

struct Write {
    uint16_t port;
    uint8_t value;
    bool operator==(const Write&) const = default;
    friend void PrintTo(const Write& w, std::ostream* out) { *out << std::hex << w.port << ":" << int(w.value); }
};

// The writes to the port's data and control registers; the timer's carry only time.
std::vector<Write> PortWrites(const std::vector<sim::Access>& trace, uint16_t base) {
    std::vector<Write> writes;
    for (const sim::Access& a : trace)
        if (a.write && (a.port == base || a.port == base + 2)) writes.push_back({a.port, a.value});
    return writes;
}

// One program on a bench board at `boardAt`, started on LPT-1.
template <class State, class Logic, class Device>
struct Program {
    explicit Program(uint16_t boardAt) : board(boardAt) { logic.FormCreate(); }
    TempFolder folder;
    sim::BenchBoard board;
    State state;
    Device device{state, board.board};
    FakeMainView view;
    Logic logic{state, view, {board.bench, board.timer, board.board, &device},
                shell::SettingsLocation("Program.set", {folder.path()})};
};

// The rest sequence's writes from the rest state, on a board of its own at `base`.
template <class State, class Device>
std::vector<Write> RestWrites(uint16_t base, uint16_t deviceType) {
    sim::BenchBoard b(base);
    State state;
    state.DeviceType = deviceType;
    Device device(state, b.board);
    b.bench.Claim(base);
    b.board.PortBase = base;
    device.StartUpBoard();
    device.RestAtStart();
    b.bench.Trace(true);
    device.RestAtStart();
    return PortWrites(b.bench.Accesses(), base);
}

struct Case {
    const char* what;
    bool quillon;
    uint16_t deviceType;  // 1: 89C52, 5: 89C2051 (whose rest holds the counter's reset); 2: 28C64
    bool late;            // switched on after the start-up, or on another port chosen after it
    bool level;           // every register bit of the board at power-up
};

template <class State, class Logic, class Device>
void ExpectRestedFirst(const Case& c) {
    const uint16_t boardAt = c.late ? 0x378 : 0x278;
    Program<State, Logic, Device> p(boardAt);
    p.view.items[Ctl::cboType] = c.deviceType;
    p.logic.cboTypeChange();
    for (uint32_t a = 0; a < 16; ++a) p.state.DataBuffer[a] = static_cast<uint16_t>(a * 17);
    if (!c.late) p.logic.mnuPortLpt2Click();  // the start-up rested LPT-1; the board is on LPT-2
    p.board.bench.BoardPowersUp(c.level);
    SupplyWatch supply;
    p.board.bench.Watch(&supply);
    p.board.bench.Trace(true);
    p.logic.cmdWriteClick();
    p.board.bench.Watch(nullptr);

    std::vector<Write> expected{{uint16_t(boardAt + 2), 0x0F}, {boardAt, 0x15}};  // this program's values back
    const std::vector<Write> rest = RestWrites<State, Device>(boardAt, c.deviceType);
    expected.insert(expected.end(), rest.begin(), rest.end());
    const std::vector<Write> writes = PortWrites(p.board.bench.Accesses(), boardAt);
    ASSERT_GE(writes.size(), expected.size());
    EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + static_cast<long>(expected.size())), expected)
        << "the rest came first";
    ASSERT_FALSE(supply.powerUps.empty()) << "the command powered the socket";
    if (!c.quillon) {
        for (const sim::SocketLines& lines : supply.powerUps)
            EXPECT_TRUE(lines.controlPort & 0x02) << "the supply came on with the programming voltage off";
    }
}

class RestFirst : public testing::TestWithParam<Case> {};

TEST_P(RestFirst, TheFirstCommandRestsTheBoardBeforeAnythingElse) {
    const Case& c = GetParam();
    if (c.quillon)
        ExpectRestedFirst<shell::QuillonState, shell::QuillonMain, shell::QuillonDevice>(c);
    else
        ExpectRestedFirst<shell::CorvinaState, shell::CorvinaMain, shell::CorvinaDevice>(c);
}

INSTANTIATE_TEST_SUITE_P(BoardsInAnyState, RestFirst,
                         testing::Values(Case{"Corvina89C52LateOnes", false, 1, true, true},
                                         Case{"Corvina89C52LateZeros", false, 1, true, false},
                                         Case{"Corvina89C2051LateOnes", false, 5, true, true},
                                         Case{"Corvina89C52OtherPortZeros", false, 1, false, false},
                                         Case{"Corvina89C2051OtherPortOnes", false, 5, false, true},
                                         Case{"Quillon28C64LateOnes", true, 2, true, true},
                                         Case{"Quillon28C64LateZeros", true, 2, true, false},
                                         Case{"Quillon28C64OtherPortOnes", true, 2, false, true}),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace test
