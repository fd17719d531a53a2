// SPDX-License-Identifier: GPL-3.0-or-later
// The socket line test on the bench, each socket of both programs: every step
// holds exactly the line its table names at the level it names, read by a
// meter on the bench's lines that knows the board's wiring on its own; the
// board rests between steps, after the last and after every kind of stop;
// Back goes back; the answers reach the walk across threads; and the window's
// logic runs it off its thread and reports it in a box.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <set>
#include <thread>

#include "RefusingPort.h"
#include "FakeMainView.h"
#include "SocketMeter.h"
#include "TempFolder.h"
#include "device/HexText.h"
#include "device/LineTest.h"
#include "device/PortSession.h"
#include "eeprom/EepromEntries.h"
#include "eeprom/EepromSocket.h"
#include "eeprom/EepromSocketWalk.h"
#include "flash/FlashEntries.h"
#include "flash/FlashSocket.h"
#include "flash/FlashSocketWalks.h"
#include "shell/CorvinaDevice.h"
#include "shell/CorvinaMain.h"
#include "shell/QuillonDevice.h"
#include "shell/QuillonMain.h"
#include "sim/BenchBoard.h"


namespace test {
namespace {

using namespace std::chrono_literals;
using device::LineAnswer;
using device::LineScreen;
using End = device::LineTestReport::End;

// The lines as the test prints them beside each step.
std::string LinesText(const sim::SocketLines& l) {
    return std::string("supply ") + (l.SupplyOn() ? "on " : "off") + " control-register " + device::Hex2(l.controlRegister) +
           " address-high " + device::Hex2(l.addressHigh) + " address-low " + device::Hex2(l.addressLow) +
           " control-port " + device::Hex2(l.controlPort) + " bus " + (l.bus ? device::Hex2(*l.bus) : "--");
}

struct SocketCase {
    const char* name;
    Socket socket;
    const device::SocketWalk& (*walk)();
    bool flash;
    uint16_t deviceType;  // the rest follows the device's socket
};

void PrintTo(const SocketCase& c, std::ostream* out) { *out << c.name; }

const SocketCase kSockets[] = {
    {"Corvina40", Socket::Forty, flash::FortyPinWalk, true, 1},
    {"Corvina20", Socket::Twenty, flash::TwentyPinWalk, true, 5},
    {"Quillon28", Socket::Eeprom, eeprom::SocketWalk, false, 3},
};

// A board on the bench with its program's rest, and the walk's screens as
// they come: each recorded with the lines the bench holds while it shows,
// then `act` answers it (or not).
class Walk : public device::LineView {
public:
    explicit Walk(const SocketCase& c) : case_(c), flashSocket_(b.board), eepromSocket_(b.board) {
        if (c.flash)
            flash::StartUpBoard(b.board);
        else
            eeprom::StartUpBoard(b.board);
    }

    void Rest() {
        if (case_.flash)
            flash::BoardIdle(flashSocket_, case_.deviceType);
        else
            eeprom::BoardIdle(eepromSocket_);
    }

    device::LineTestReport Run(std::chrono::steady_clock::duration limit = device::kLineHoldLimit) {
        device::PortSession session(b.bench, b.board, [this] { Rest(); });
        session.StopOn(&stop);
        return device::RunLineTest(session, b.board, 0x378, [this] { Rest(); }, Table(), answers, *this, limit);
    }

    void Show(const LineScreen& screen) override {
        EXPECT_EQ(screen.walk, &Table());
        screens.push_back(screen.step);
        lines.push_back(b.bench.Lines());
        if (act) act(screen, screens.size());
    }

    const device::SocketWalk& Table() const { return case_.walk(); }
    Reading Now() const { return Measure(case_.socket, b.bench.Lines()); }
    // The lines as the opening screen found them: the board at rest.
    Reading Rested() const { return Measure(case_.socket, lines.at(0)); }

    void ExpectAtRest(const std::string& when) const {
        EXPECT_EQ(b.bench.Lines(), lines.at(0)) << when << ": the lines as at rest";
        EXPECT_FALSE(b.bench.Lines().SupplyOn()) << when;
        EXPECT_EQ(b.bench.DataPort(), 0x15) << when;
        EXPECT_EQ(b.bench.ControlPort() & 0x0F, 0x0F) << when << ": programming voltage off";
        EXPECT_EQ(b.bench.UnclaimedAccesses(), 0u) << when;
    }

    sim::BenchBoard b;
    device::StopRequest stop;
    device::AnswerQueue answers;
    std::function<void(const LineScreen&, size_t shown)> act;
    std::vector<std::optional<size_t>> screens;
    std::vector<sim::SocketLines> lines;

private:
    const SocketCase& case_;
    flash::FlashSocket flashSocket_;
    eeprom::EepromSocket eepromSocket_;
};

class LineWalk : public testing::TestWithParam<SocketCase> {};

std::string SocketName(const testing::TestParamInfo<SocketCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Sockets, LineWalk, testing::ValuesIn(kSockets), SocketName);

// Each step drives the line it names to the level it names and nothing else
// of the socket; every line the board drives on the socket has its step.
TEST_P(LineWalk, EachStepHoldsItsLineAndNothingElse) {
    Walk w(GetParam());
    w.act = [&](const LineScreen&, size_t) { w.answers.Put(LineAnswer::Next); };
    const device::LineTestReport report = w.Run();
    const device::SocketWalk& walk = w.Table();
    EXPECT_EQ(report.end, End::Walked);
    EXPECT_EQ(report.text, "Every line of " + std::string(walk.socket) +
                               " was held in turn. The board is at rest, with the socket's supply off.");
    ASSERT_EQ(w.screens.size(), walk.steps.size() + 1);
    EXPECT_EQ(w.screens[0], std::nullopt) << "the opening screen first";
    const Reading rest = w.Rested();
    std::set<Place> walked;
    std::cout << GetParam().name << ", at rest: " << LinesText(w.lines[0]) << "\n";
    for (size_t i = 0; i < walk.steps.size(); ++i) {
        EXPECT_EQ(w.screens[i + 1], i);
        const device::LineStep& step = walk.steps[i];
        std::cout << device::StepHeading(walk, i) << ": " << device::StepText(walk, step) << "\n    "
                  << LinesText(w.lines[i + 1]) << "\n";
        EXPECT_EQ(StepDiffers(walk, i, rest, Measure(GetParam().socket, w.lines[i + 1])), "")
            << device::StepHeading(walk, i) << ": " << device::StepText(walk, step);
        walked.insert({step.shows.onPort, step.shows.pin});
    }
    std::set<Place> driven;
    for (const auto& [place, level] : rest) driven.insert(place);
    EXPECT_EQ(walked, driven) << "a step for every line the board drives on the socket";
    w.ExpectAtRest("after the last step");
}

// The texts of a step, as both front ends show them.
TEST(LineTestTexts, AStepSaysWhereToMeasureAndWhatToRead) {
    const device::SocketWalk& forty = flash::FortyPinWalk();
    EXPECT_EQ(device::StepText(forty, forty.steps[1]), "Pin 31 (EA/VPP): about 12 V against pin 20 (GND).");
    EXPECT_EQ(device::StepNote(forty.steps[1]), "At rest it reads about 0 V. The socket's supply is off.");
    EXPECT_EQ(device::StepText(forty, forty.steps[0]),
              "Pin 40 (VCC): about 5 V against pin 20 (GND). Pin 31 (EA/VPP) comes up with it: about 5 V.");
    EXPECT_EQ(device::StepNote(forty.steps[0]), "At rest it reads about 0 V. The socket's supply is on.");
    EXPECT_EQ(device::StepText(forty, forty.steps[11]), "Pin 21 (A8): about 5 V against pin 20 (GND).");
    EXPECT_EQ(device::StepText(forty, forty.steps[2]),
              "Pin 16 of the port's connector (INIT, the auxiliary line): about 0 V against pin 25 of the connector (GND).");
    const device::SocketWalk& eeprom = eeprom::SocketWalk();
    EXPECT_EQ(device::StepText(eeprom, eeprom.steps[16]), "Pin 11 (I/O0): about 5 V against pin 14 (GND).");
    EXPECT_EQ(device::StepNote(eeprom.steps[16]), "At rest nothing drives it. The socket's supply is off.");
    EXPECT_EQ(device::StepHeading(eeprom, 16), "Step 17 of 27");
    EXPECT_NE(device::OpeningText(forty).find("Take every chip out of the board's sockets first"), std::string::npos);
    EXPECT_NE(device::OpeningText(forty).find("The 20-pin socket has a walk of its own"), std::string::npos);
}

// Corvina walks the socket of the device chosen, Quillon its only one.
TEST(LineTestTexts, CorvinaWalksTheSocketOfTheDeviceChosen) {
    EXPECT_EQ(&flash::SocketWalkFor(1), &flash::FortyPinWalk()) << "89C52";
    EXPECT_EQ(&flash::SocketWalkFor(9), &flash::FortyPinWalk()) << "89C55WD";
    for (const uint16_t small : {3, 4, 5, 6}) EXPECT_EQ(&flash::SocketWalkFor(small), &flash::TwentyPinWalk()) << small;
    shell::CorvinaState state;
    sim::BenchBoard b;
    shell::CorvinaDevice corvina(state, b.board);
    state.DeviceType = 5;
    EXPECT_EQ(corvina.LinesOfSocket(), &flash::TwentyPinWalk());
    state.DeviceType = 0;
    EXPECT_EQ(corvina.LinesOfSocket(), &flash::FortyPinWalk());
    shell::QuillonState quillonState;
    shell::QuillonDevice quillon(quillonState, b.board);
    EXPECT_EQ(quillon.LinesOfSocket(), &eeprom::SocketWalk());
}

// How a walk can end in the middle: the user's Stop, a signal, or a step left
// without an answer past the limit. Each leaves the board at rest.
enum class Way { StopAnswer, Signal, NoAnswer };

struct StopCase {
    const char* name;
    Way way;
    End end;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStops[] = {
    {"Stop", Way::StopAnswer, End::Stopped},
    {"Signal", Way::Signal, End::Stopped},
    {"NoAnswer", Way::NoAnswer, End::TimedOut},
};

class LineWalkStop : public testing::TestWithParam<std::tuple<SocketCase, StopCase>> {};

std::string SocketAndWay(const testing::TestParamInfo<std::tuple<SocketCase, StopCase>>& param) {
    return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Ways, LineWalkStop, testing::Combine(testing::ValuesIn(kSockets), testing::ValuesIn(kStops)),
                         SocketAndWay);

TEST_P(LineWalkStop, AStopInTheMiddleLeavesTheBoardAtRest) {
    const auto& [socket, stop] = GetParam();
    // The supply's step, the next one, and one in the middle.
    for (const size_t at : {size_t{0}, size_t{1}, socket.walk().steps.size() / 2}) {
        SCOPED_TRACE("stopped at step " + std::to_string(at + 1));
        Walk w(socket);
        w.act = [&](const LineScreen& screen, size_t) {
            if (screen.step != at) return w.answers.Put(LineAnswer::Next);
            EXPECT_NE(w.Now(), w.Rested()) << "the step holds its line when the stop comes";
            if (stop.way == Way::StopAnswer) w.answers.Put(LineAnswer::Stop);
            if (stop.way == Way::Signal) w.stop.Request(SIGINT);
        };
        const auto began = std::chrono::steady_clock::now();
        const device::LineTestReport report = w.Run(50ms);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 10s) << "the stop is heard at once";
        EXPECT_EQ(report.end, stop.end) << report.text;
        const device::LineStep& step = w.Table().steps[at];
        const std::string where = "step " + std::to_string(at + 1) + " of " + std::to_string(w.Table().steps.size()) +
                                  " (" + (step.shows.onPort ? "port pin " : "pin ") + std::to_string(step.shows.pin) +
                                  ", " + std::string(step.shows.name) + ")";
        const std::string said =
            stop.end == End::TimedOut
                ? "S" + where.substr(1) + " waited 50 ms without an answer, and the test has ended."
                : "The line test was stopped at " + where + ".";
        EXPECT_EQ(report.text, said + " The board is at rest, with the socket's supply off.");
        EXPECT_EQ(w.screens.back(), at) << "nothing after the stop";
        w.ExpectAtRest("after the stop");
    }
}

// The opening screen holds nothing: a stop there ends before the first step.
TEST(LineTest, AStopAtTheOpeningScreenEndsBeforeTheFirstStep) {
    Walk w(kSockets[0]);
    w.act = [&](const LineScreen&, size_t) { w.answers.Put(LineAnswer::Stop); };
    const device::LineTestReport report = w.Run();
    EXPECT_EQ(report.end, End::Stopped);
    EXPECT_EQ(report.text,
              "The line test was stopped before its first step. The board is at rest, with the socket's supply off.");
    EXPECT_EQ(w.screens, (std::vector<std::optional<size_t>>{std::nullopt}));
    w.ExpectAtRest("after the stop");
}

// Back shows the step before, with its line held again; from the first step
// it goes back to the opening screen, which has nothing before it.
TEST(LineTest, BackGoesToTheStepBefore) {
    Walk w(kSockets[2]);
    const std::vector<LineAnswer> script{LineAnswer::Next, LineAnswer::Next, LineAnswer::Back, LineAnswer::Back,
                                         LineAnswer::Back, LineAnswer::Next, LineAnswer::Stop};
    w.act = [&](const LineScreen&, size_t shown) { w.answers.Put(script.at(shown - 1)); };
    w.Run();
    using S = std::optional<size_t>;
    EXPECT_EQ(w.screens, (std::vector<S>{std::nullopt, 0, 1, 0, std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(w.lines[3], w.lines[1]) << "step 1 holds its line again";
    EXPECT_EQ(w.lines[4], w.lines[0]) << "the opening screen at rest";
    w.ExpectAtRest("after the stop");
}

TEST(LineTest, WithoutThePortNothingIsShownOrTouched) {
    RefusingPort port("No access to the port at 0x378");  // no screen, nothing touched
    io::SteadyClock clock;
    io::Timer timer(port, clock);
    io::Board board(port, timer);
    device::PortSession session(port, board, [] {});
    device::AnswerQueue answers;
    struct Screens : device::LineView {
        int shown = 0;
        void Show(const LineScreen&) override { ++shown; }
    } screens;
    const device::LineTestReport report =
        device::RunLineTest(session, board, 0x378, [] {}, flash::FortyPinWalk(), answers, screens);
    EXPECT_EQ(report.end, End::NoPort);
    EXPECT_EQ(report.text, "No access to the port at 0x378");
    EXPECT_EQ(screens.shown, 0);
    EXPECT_EQ(port.touched, 0);
}

// The window's buttons answer from another thread than the walk's.
TEST(AnswerQueue, AnswersCrossThreadsAndTheStopEndsTheWait) {
    device::AnswerQueue queue;
    device::StopRequest stop;
    const auto later = [](auto what) { return std::thread([what] { std::this_thread::sleep_for(20ms), what(); }); };
    std::thread put = later([&] { queue.Put(LineAnswer::Back); });
    EXPECT_EQ(queue.Await(std::chrono::steady_clock::now() + 60s, stop), LineAnswer::Back);
    put.join();

    std::thread signal = later([&] { stop.Request(SIGTERM); });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.Await(began + 60s, stop), std::nullopt) << "a stop, as a signal handler sets it";
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    signal.join();

    queue.Put(LineAnswer::Next);
    EXPECT_EQ(queue.Await(std::chrono::steady_clock::now() + 60s, stop), std::nullopt) << "a stop comes before answers";
    stop.Clear();
    EXPECT_EQ(queue.Await(std::chrono::steady_clock::now() + 60s, stop), LineAnswer::Next) << "answers keep their order";
    EXPECT_EQ(queue.Await(std::chrono::steady_clock::now() + 20ms, stop), std::nullopt) << "none before the deadline";
    queue.Put(LineAnswer::Stop);
    queue.Clear();
    EXPECT_EQ(queue.Await(std::chrono::steady_clock::now() + 20ms, stop), std::nullopt) << "a cleared queue holds none";
}

// The window's logic on a fake view with the program's own device layer on the bench.
template <class State, class Device, class Logic>
struct Window {
    TempFolder folder;
    State state;
    FakeMainView view;
    sim::BenchBoard board;
    Device device{state, board.board};
    Logic logic{state, view, {board.bench, board.timer, board.board, &device},
                shell::SettingsLocation("Program.set", {folder.path()})};
    Window() { logic.FormCreate(); }
};

using CorvinaWindow = Window<shell::CorvinaState, shell::CorvinaDevice, shell::CorvinaMain>;
using QuillonWindow = Window<shell::QuillonState, shell::QuillonDevice, shell::QuillonMain>;

template <class W>
void ExpectWindowWalk(W& w, const device::SocketWalk& walk) {
    std::vector<std::optional<size_t>> seen;
    w.view.onLineScreen = [&](const LineScreen& screen) {
        seen.push_back(screen.step);
        EXPECT_TRUE(w.logic.Busy());
        EXPECT_TRUE(w.view.controlsHeld);
        w.logic.LineTestAnswer(LineAnswer::Next);
    };
    w.logic.mnuPortTestLinesClick();
    ASSERT_FALSE(w.view.lineScreens.empty());
    EXPECT_EQ(w.view.lineScreens[0].walk, &walk);
    EXPECT_EQ(seen.size(), walk.steps.size() + 1);
    EXPECT_EQ(w.view.lineScreensClosed, 1);
    EXPECT_EQ(w.view.boxes, (std::vector<ShownBox>{
                                {"Every line of " + std::string(walk.socket) +
                                     " was held in turn. The board is at rest, with the socket's supply off.",
                                 "TEST SOCKET LINES", Box::Information}}));
    EXPECT_FALSE(w.logic.Busy());
    EXPECT_FALSE(w.view.controlsHeld);
    EXPECT_FALSE(w.board.bench.Lines().SupplyOn());
    EXPECT_EQ(w.board.bench.UnclaimedAccesses(), 0u);
}

TEST(LineTestWindow, TheDialogWalksTheSocketOfTheSelectedDevice) {
    CorvinaWindow corvina;
    ExpectWindowWalk(corvina, flash::FortyPinWalk());
    CorvinaWindow small;
    small.state.DeviceType = 5;  // 89C2051
    ExpectWindowWalk(small, flash::TwentyPinWalk());
    EXPECT_EQ(small.board.bench.Lines().addressHigh, 0x02) << "the 20-pin socket's rest: the reset held";
    QuillonWindow quillon;
    ExpectWindowWalk(quillon, eeprom::SocketWalk());
}

// Stop in the dialog: a warning box with where it stopped. A signal: no box,
// the window closes once the board is at rest.
TEST(LineTestWindow, StopAndSignalEndTheWalkAtRest) {
    for (const bool signal : {false, true}) {
        QuillonWindow w;
        w.view.onLineScreen = [&](const LineScreen& screen) {
            if (screen.step != 4u) return w.logic.LineTestAnswer(LineAnswer::Next);
            if (signal)
                w.logic.Stop().Request(SIGTERM);
            else
                w.logic.LineTestAnswer(LineAnswer::Stop);
        };
        w.logic.mnuPortTestLinesClick();
        EXPECT_EQ(w.view.lineScreens.size(), 6u);
        EXPECT_EQ(w.view.lineScreensClosed, 1);
        if (signal) {
            EXPECT_TRUE(w.view.boxes.empty()) << "the program is ending";
        } else {
            EXPECT_EQ(w.view.boxes,
                      (std::vector<ShownBox>{{"The line test was stopped at step 5 of 27 (pin 7, A3). The board is at "
                                              "rest, with the socket's supply off.",
                                              "TEST SOCKET LINES", Box::Warning}}));
        }
        EXPECT_FALSE(w.logic.Busy());
        EXPECT_FALSE(w.board.bench.Lines().bus);
        EXPECT_EQ(w.board.bench.Lines().addressLow, 0);
    }
}

// While a command runs the line test is refused, as every other handler.
TEST(LineTestWindow, RefusedWhileACommandRuns) {
    QuillonWindow w;
    int nested = 0;
    w.view.onLineScreen = [&](const LineScreen&) {
        if (++nested == 1) w.logic.mnuPortTestLinesClick();
        w.logic.LineTestAnswer(LineAnswer::Stop);
    };
    w.logic.mnuPortTestLinesClick();
    EXPECT_EQ(nested, 1) << "the second test did not start";
    EXPECT_EQ(w.view.commandsRun, 1);
}

}  // namespace
}  // namespace test
