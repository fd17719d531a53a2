// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines' line-test in a terminal of the test's own (a
// pseudo-terminal), on the bench: at each step, the lines the bench's lines
// file holds show exactly the line the step names at its level; Enter goes
// on, b back, q stops, Ctrl-C too, and every way out leaves the board at rest
// and the terminal as it was. Without a terminal the command refuses.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "CliBench.h"
#include "SocketMeter.h"
#include "eeprom/EepromSocketWalk.h"
#include "flash/FlashSocketWalks.h"
#include "programs/VirtualChips.h"
#include "sim/LinesFile.h"

namespace test {
namespace {

using namespace std::chrono_literals;

// A program started in a pseudo-terminal: what it writes is read back from
// the terminal's other side, and what the test types reaches it as keys.
class Terminal {
public:
    Terminal(const std::string& exe, const std::vector<std::string>& args) {
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        winsize size{24, 80, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }

    // Reads until `text` has come after what was read up to before; false
    // when it does not come within the limit.
    bool ReadUntil(const std::string& text, std::chrono::milliseconds limit = 30s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const size_t at = seen_.find(text, from_); at != std::string::npos) {
                from_ = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            pollfd out{master_, POLLIN, 0};
            if (poll(&out, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;  // the program has ended
            seen_.append(buffer, static_cast<size_t>(got));
        }
    }
    void Type(char key) { ASSERT_EQ(write(master_, &key, 1), 1); }
    // The exit status as a shell gives it, once the program ends.
    std::optional<int> Ended(std::chrono::milliseconds limit = 30s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < until) {
            char drain[4096];
            pollfd out{master_, POLLIN, 0};
            if (poll(&out, 1, 10) > 0)
                if (const ssize_t got = read(master_, drain, sizeof drain); got > 0) seen_.append(drain, static_cast<size_t>(got));
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }
    void Signal(int signal) const { kill(pid_, signal); }
    // The terminal's own modes, as the program left them.
    termios Modes() const {
        termios modes{};
        tcgetattr(master_, &modes);
        return modes;
    }
    const std::string& Seen() const { return seen_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::optional<int> status_;
    std::string seen_;
    size_t from_ = 0;
};

struct CliCase {
    const char* name;
    const char* exe;
    std::vector<std::string> device;
    Socket socket;
    const device::SocketWalk& (*walk)();
};

void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

const CliCase kCases[] = {
    {"Corvina40", CORVINA_CLI_EXE, {}, Socket::Forty, flash::FortyPinWalk},
    {"Corvina20", CORVINA_CLI_EXE, {"-d", "89C2051"}, Socket::Twenty, flash::TwentyPinWalk},
    {"Quillon28", QUILLON_CLI_EXE, {}, Socket::Eeprom, eeprom::SocketWalk},
};

class LineTestTerminal : public testing::TestWithParam<CliCase> {
protected:
    // The command on the bench, its chips in the test's folder, at its opening screen.
    std::unique_ptr<Terminal> Start() {
        std::vector<std::string> args{"--bench", "--chip-dir", bench.chips};
        args.insert(args.end(), GetParam().device.begin(), GetParam().device.end());
        args.push_back("line-test");
        auto terminal = std::make_unique<Terminal>(GetParam().exe, args);
        EXPECT_TRUE(terminal->Started());
        EXPECT_TRUE(terminal->ReadUntil("Enter: begin   q: stop")) << terminal->Seen();
        rest = Now();
        return terminal;
    }
    // What the meter reads from the bench's lines file.
    Reading Now() const {
        const auto state = sim::LinesFile::Read(std::filesystem::path(bench.chips) / programs::kLinesFile);
        EXPECT_TRUE(state) << "the bench keeps its lines";
        return state ? Measure(GetParam().socket, LinesOf(*state)) : Reading{};
    }
    // At step `index` (from 0), once the screen has come.
    void ExpectStep(Terminal& terminal, size_t index) {
        const device::SocketWalk& walk = GetParam().walk();
        ASSERT_TRUE(terminal.ReadUntil(device::StepHeading(walk, index) + ": ")) << terminal.Seen();
        ASSERT_TRUE(terminal.ReadUntil("   b: back   q: stop")) << terminal.Seen();
        EXPECT_EQ(StepDiffers(walk, index, rest, Now()), "") << device::StepHeading(walk, index);
    }
    void ExpectAtRestAndTerminalBack(Terminal& terminal) {
        EXPECT_EQ(Now(), rest) << "the board at rest";
        EXPECT_TRUE(terminal.Modes().c_lflag & ECHO) << "echo is back";
        EXPECT_TRUE(terminal.Modes().c_lflag & ICANON) << "line editing is back";
    }

    Bench bench;
    Reading rest;
};

std::string CaseName(const testing::TestParamInfo<CliCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Programs, LineTestTerminal, testing::ValuesIn(kCases), CaseName);

// Every step on Enter, each read from the bench's lines while it shows; the
// last Enter ends the walk with the board at rest and status 0.
TEST_P(LineTestTerminal, EnterWalksEveryStep) {
    const auto terminal = Start();
    const device::SocketWalk& walk = GetParam().walk();
    std::cout << GetParam().name << ": " << walk.steps.size() << " steps\n";
    for (size_t i = 0; i < walk.steps.size(); ++i) {
        terminal->Type('\n');
        ExpectStep(*terminal, i);
        const auto lines = sim::LinesFile::Read(std::filesystem::path(bench.chips) / programs::kLinesFile);
        std::cout << device::StepHeading(walk, i) << ": " << device::StepText(walk, walk.steps[i]) << "\n    "
                  << (lines ? "control-register " + device::Hex2(lines->controlRegister) + " address-high " +
                                  device::Hex2(lines->addressHigh) + " address-low " + device::Hex2(lines->addressLow) +
                                  " control-port " + device::Hex2(lines->controlPort) + " bus " +
                                  (lines->bus ? device::Hex2(*lines->bus) : "--") + (lines->supplyOn ? " supply on" : "")
                            : "no lines")
                  << "\n";
    }
    EXPECT_NE(terminal->Seen().find("Enter: finish   b: back   q: stop"), std::string::npos);
    terminal->Type('\n');
    EXPECT_EQ(terminal->Ended(), 0) << terminal->Seen();
    EXPECT_NE(terminal->Seen().find("Every line of " + std::string(walk.socket) + " was held in turn."),
              std::string::npos)
        << terminal->Seen();
    ExpectAtRestAndTerminalBack(*terminal);
}

// b shows the step before again, with its line; q stops with the board at
// rest and status 1; other keys are not answers.
TEST_P(LineTestTerminal, BackAndQuit) {
    const auto terminal = Start();
    const device::SocketWalk& walk = GetParam().walk();
    for (size_t i = 0; i < 3; ++i) {
        terminal->Type('\n');
        ExpectStep(*terminal, i);
    }
    terminal->Type('b');
    ExpectStep(*terminal, 1);
    terminal->Type('x');
    terminal->Type('b');
    ExpectStep(*terminal, 0);
    EXPECT_FALSE(terminal->Modes().c_lflag & ECHO) << "keys are not echoed while the test runs";
    terminal->Type('q');
    EXPECT_EQ(terminal->Ended(), 1) << terminal->Seen();
    const std::string said = "The line test was stopped at step 1 of " + std::to_string(walk.steps.size());
    EXPECT_NE(terminal->Seen().find(said), std::string::npos) << terminal->Seen();
    ExpectAtRestAndTerminalBack(*terminal);
}

// Ctrl-C in the middle of a step, as the terminal sends it: status 130, the board at rest.
TEST_P(LineTestTerminal, CtrlCStopsAtRest) {
    const auto terminal = Start();
    for (size_t i = 0; i < 2; ++i) {
        terminal->Type('\n');
        ExpectStep(*terminal, i);
    }
    EXPECT_NE(Now(), rest) << "the step holds its line";
    terminal->Type(static_cast<char>(terminal->Modes().c_cc[VINTR]));
    EXPECT_EQ(terminal->Ended(), 130) << terminal->Seen();
    EXPECT_NE(terminal->Seen().find("The line test was stopped at step 2 of"), std::string::npos) << terminal->Seen();
    ExpectAtRestAndTerminalBack(*terminal);
}

// Without a terminal there is nobody to answer: refused before the board is touched.
TEST(LineTestTerminalRefused, WithoutATerminalStatus2) {
    for (const char* exe : {CORVINA_CLI_EXE, QUILLON_CLI_EXE}) {
        Bench bench;
        Streams keys;
        keys.input = "\n\n\n";
        const CliResult r = bench.Run(exe, {"line-test"}, keys);
        EXPECT_EQ(r.status, 2) << exe;
        EXPECT_NE(r.err.find(": line-test needs a terminal: it shows each step and waits for Enter, b or q\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(bench.chips) / programs::kLinesFile))
            << "the board was not touched";
    }
}

}  // namespace
}  // namespace test
