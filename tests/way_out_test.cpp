// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a process can end in the middle of a Write, except SIGKILL,
// leaves the board at rest: supply off, programming voltage off, data lines
// released, as the bench's lines file records the board after the process is
// gone. The stray signals on the command lines end them with 128 + the
// signal; a library's exit() with its own status; std::terminate and the
// fatal signals as those signals do.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CliRun.h"
#include "Processes.h"
#include "TempFolder.h"
#include "device/HexText.h"
#include "programs/VirtualChips.h"
#include "sim/LinesFile.h"

namespace test {
namespace {

using namespace std::chrono_literals;

std::optional<sim::LinesFile::State> Lines(const std::filesystem::path& chips) {
    return sim::LinesFile::Read(chips / programs::kLinesFile);
}

// The socket at rest, on either board: Corvina's programming voltage is off
// with control bit 1 set.
void ExpectAtRest(const std::filesystem::path& chips, bool flash, const std::string& what) {
    const auto lines = Lines(chips);
    ASSERT_TRUE(lines) << what << ": no lines file";
    EXPECT_FALSE(lines->supplyOn) << what << ": supply off";
    if (flash) {
        EXPECT_TRUE(lines->controlPort & 0x02) << what << ": programming voltage off";
    }
    EXPECT_FALSE(lines->dataDriven) << what << ": data lines released";
}

// Waits until the board is in the program pass: supply on, and on a flash
// board the programming voltage applied.
bool Programming(const std::filesystem::path& chips, bool flash, pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        if (const auto lines = Lines(chips); lines && lines->supplyOn && (!flash || !(lines->controlPort & 0x02)))
            return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// How a process ended: its exit status, or the signal that ended it.
struct End {
    bool signalled;
    int code;
    bool operator==(const End&) const = default;
    friend void PrintTo(const End& e, std::ostream* out) {
        *out << (e.signalled ? "signal " : "status ") << e.code;
    }
};

End Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return {false, -1};
    return WIFSIGNALED(status) ? End{true, WTERMSIG(status)} : End{false, WEXITSTATUS(status)};
}

// ---- A command line's write, and a signal that would end it.

struct SignalCase {
    const char* name;
    const char* exe;
    const char* device;
    uint32_t size;
    int signal;   // 0: SIGRTMIN + 1, known only at run time
    bool flash;
};

class StraySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(StraySignal, StopsTheCommandAndEndsWith128PlusItsNumber) {
    const SignalCase& c = GetParam();
    const int signal = c.signal ? c.signal : SIGRTMIN + 1;
    TempFolder folder;
    const std::filesystem::path chips = folder / "chips";
    std::filesystem::create_directory(chips);  // where the board's lines are kept
    std::vector<std::string> args{"--bench", "--real-time", "--chip-dir", chips, "-d", c.device,
                                  "write", folder.Write("image.bin", std::string(c.size, '\x5A'))};
    if (!c.flash) args.insert(args.end() - 2, {"--buffer-end", device::Hex4(c.size - 1)});
    const pid_t pid = StartCli(folder, c.exe, args);
    ASSERT_TRUE(Programming(chips, c.flash, pid)) << TempFolder::Read(folder / ".stderr");
    kill(pid, signal);
    const CliResult r = FinishCli(folder, pid);
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.err.find("Stopped "), std::string::npos) << r.err;  // where, and what the chip is left as
    ExpectAtRest(chips, c.flash, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, StraySignal,
    testing::Values(SignalCase{"USR1", CORVINA_CLI_EXE, "89C52", 0x2000, SIGUSR1, true},
                    SignalCase{"USR2", QUILLON_CLI_EXE, "28C64", 0x2000, SIGUSR2, false},
                    SignalCase{"ALRM", CORVINA_CLI_EXE, "89C2051", 0x800, SIGALRM, true},
                    SignalCase{"XCPU", CORVINA_CLI_EXE, "89S53", 0x3000, SIGXCPU, true},
                    SignalCase{"VTALRM", QUILLON_CLI_EXE, "28C256", 0x8000, SIGVTALRM, false},
                    SignalCase{"PWR", CORVINA_CLI_EXE, "89C55WD", 0x5000, SIGPWR, true},
                    SignalCase{"RTMIN1", CORVINA_CLI_EXE, "89C51", 0x1000, 0, true}),
    [](const auto& p) { return std::string(p.param.name); });

// SIGPIPE does not end a command: it is ignored while the board is held.
TEST(StraySignal, SigpipeIsIgnoredWhileTheBoardIsHeld) {
    TempFolder folder;
    const std::filesystem::path chips = folder / "chips";
    std::filesystem::create_directory(chips);  // where the board's lines are kept
    const pid_t pid = StartCli(folder, CORVINA_CLI_EXE,
                               {"--bench", "--real-time", "--chip-dir", chips, "-d", "89C52", "write",
                                folder.Write("image.bin", std::string(0x2000, '\x5A'))});
    ASSERT_TRUE(Programming(chips, true, pid));
    kill(pid, SIGPIPE);
    const uint64_t before = Lines(chips)->changes;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "still running";
    EXPECT_GT(Lines(chips)->changes, before) << "and still writing";
    kill(pid, SIGTERM);
    const CliResult r = FinishCli(folder, pid);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    ExpectAtRest(chips, true, "SIGPIPE, then SIGTERM");
}

// Ctrl-Z does not freeze a command with the socket powered: the write goes on,
// and the process stops once the board is at rest. Continued, it ends as the
// write did.
TEST(StraySignal, CtrlZTakesEffectOnceTheBoardIsAtRest) {
    TempFolder folder;
    const std::filesystem::path chips = folder / "chips";
    std::filesystem::create_directory(chips);  // where the board's lines are kept
    const pid_t pid = StartCli(folder, QUILLON_CLI_EXE,
                               {"--bench", "--real-time", "--chip-dir", chips, "-d", "28C64", "--delay", "1",
                                "--buffer-end", "FF", "write", folder.Write("image.bin", std::string(0x100, '\x5A'))},
                               {}, true);
    ASSERT_TRUE(Programming(chips, false, pid)) << TempFolder::Read(folder / ".stderr");
    kill(pid, SIGTSTP);
    const uint64_t before = Lines(chips)->changes;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    if (!WIFSTOPPED(status)) {
        ADD_FAILURE() << "ended without stopping: " << (WIFEXITED(status) ? "status " : "signal ")
                      << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return;
    }
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    EXPECT_GT(Lines(chips)->changes, before) << "the write went on after Ctrl-Z";
    ExpectAtRest(chips, false, "stopped by Ctrl-Z");
    kill(pid, SIGCONT);
    const CliResult r = FinishCli(folder, pid);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempFolder::Read(chips / "28C64.bin").substr(0, 0x100), std::string(0x100, '\x5A'));
}

// ---- A process that ends without returning from the command.

struct ExitCase {
    const char* way;
    End end;
};

// On the bench's port, and through the ppdev back end and the model of the kernel's driver.
class WayOut : public testing::TestWithParam<std::tuple<ExitCase, bool>> {};

TEST_P(WayOut, RestsTheBoardAndEndsAsItWould) {
    const auto& [c, ppdev] = GetParam();
    TempFolder folder;
    const std::filesystem::path chips = folder / "chips";
    std::filesystem::create_directory(chips);  // where the board's lines are kept
    // The sanitizers stand aside: the process ends as the signal would, unreported.
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0", 1);
    std::vector<std::string> args{chips, c.way};
    if (ppdev) args.push_back("ppdev");
    const pid_t pid = StartCli(folder, WAY_OUT_PROBE, args);
    unsetenv("ASAN_OPTIONS");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), c.end) << TempFolder::Read(folder / ".stderr");
    ExpectAtRest(chips, true, std::string(c.way) + (ppdev ? " through ppdev" : ""));
    const auto lines = Lines(chips);
    ASSERT_TRUE(lines);
    EXPECT_GT(lines->changes, 3u) << "the write had powered the socket before it ended";
}

INSTANTIATE_TEST_SUITE_P(OfAProcess, WayOut,
                         testing::Combine(testing::Values(ExitCase{"exit", {false, 3}}, ExitCase{"quick-exit", {false, 4}},
                                                          ExitCase{"exit-on-main-thread", {false, 5}},
                                                          ExitCase{"terminate", {true, SIGABRT}},
                                                          ExitCase{"abort", {true, SIGABRT}},
                                                          ExitCase{"segv", {true, SIGSEGV}}, ExitCase{"ill", {true, SIGILL}},
                                                          ExitCase{"bus", {true, SIGBUS}}, ExitCase{"fpe", {true, SIGFPE}}),
                                          testing::Bool()),
                         [](const auto& p) {
                             std::string name = std::get<0>(p.param).way;
                             std::erase(name, '-');
                             return name + (std::get<1>(p.param) ? "_Ppdev" : "_Bench");
                         });

}  // namespace
}  // namespace test
