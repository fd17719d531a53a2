// SPDX-License-Identifier: GPL-3.0-or-later
// The window program in a real X session (an X server of the test's own,
// Xvfb, driven with xdotool as a user's keyboard would drive it): Esc and the
// close box ask whether to stop a Write while it runs on, and a window whose
// X server goes away, or whose client the window system kills, puts the
// board at rest before the program ends. The socket's state comes from the
// bench's lines file, which outlives the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliBench.h"
#include "Processes.h"
#include "TempFolder.h"
#include "programs/VirtualChips.h"
#include "sim/LinesFile.h"

extern char** environ;

namespace test {
namespace {

using namespace std::chrono_literals;

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts `argv` with `environment` added to this process's, its standard
// output into `out` when given; the pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int out = -1,
            int keep = -1, const std::string& log = "/dev/null") {
    std::vector<std::string> variables;
    for (char** at = environ; *at; ++at) variables.emplace_back(*at);
    for (const std::string& set : environment) {
        const std::string name = set.substr(0, set.find('=') + 1);
        std::erase_if(variables, [&](const std::string& v) { return v.starts_with(name); });
        variables.push_back(set);
    }
    std::vector<char*> env, args;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (out >= 0) posix_spawn_file_actions_adddup2(&files, out, 1);
    if (keep >= 0) posix_spawn_file_actions_adddup2(&files, keep, 3);
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &files, nullptr, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// An X server of the test's own, on a display it chooses itself.
struct XServer {
    pid_t pid = -1;
    std::string display;

    XServer() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        // -noreset: a server whose last client leaves resets, and refuses the next one meanwhile.
        pid = Spawn({"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, -1,
                    ends[1]);
        close(ends[1]);
        std::string number;
        pollfd ready{ends[0], POLLIN, 0};
        char c;
        while (poll(&ready, 1, 10000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(ends[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~XServer() { End(); }
    void End() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    bool Up() const { return !display.empty(); }
};

std::optional<std::string> Xdo(const XServer& x, std::vector<std::string> args, std::chrono::milliseconds limit = 20s);

// Once the server answers a client: a program started before may find no display.
bool Answers(const XServer& x) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        if (Xdo(x, {"getdisplaygeometry"}, 2s)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// xdotool on `x`: its output, or none when it fails or takes longer than `limit`.
std::optional<std::string> Xdo(const XServer& x, std::vector<std::string> args, std::chrono::milliseconds limit) {
    args.insert(args.begin(), "xdotool");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = Spawn(args, {"DISPLAY=" + x.display}, ends[1]);
    close(ends[1]);
    std::string out;
    const auto until = std::chrono::steady_clock::now() + limit;
    char chunk[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t got = read(ends[0], chunk, sizeof chunk);
        if (got <= 0) break;
        out.append(chunk, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A window whose name is exactly `name`, other than `besides`, once it shows.
std::optional<std::string> WindowNamed(const XServer& x, const std::string& name, const std::string& besides = "") {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (const auto found = Xdo(x, {"search", "--onlyvisible", "--name", "^" + name + "$"}, 5s)) {
            size_t at = 0;
            while (at < found->size()) {
                const size_t end = std::min(found->find('\n', at), found->size());
                const std::string id = found->substr(at, end - at);
                if (!id.empty() && id != besides) return id;
                at = end + 1;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// corvina-sim in the X session, with a folder of its own and an image for its 89C51 to write.
struct WindowProgram {
    const XServer& x;
    RuntimeFolder runtime;
    TempFolder folder;
    std::filesystem::path chips = folder.path() / "data" / "corvina-sim";
    pid_t pid = -1;
    std::string main;  // the main window's id

    explicit WindowProgram(const XServer& server) : x(server) {
        const std::string image = folder.Write("image.hex", HexOf(Pattern(0x1000)));
        std::filesystem::create_directories(chips);  // where the board's lines are kept
        // The X platform's D-Bus library keeps a buffer to the end, which the leak checker would
        // report in the exit status.
        pid = Spawn({CORVINA_EXE, "--real-time", image},
                    {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "XDG_DATA_HOME=" + folder / "data",
                     "XDG_CONFIG_HOME=" + folder / "config", "ASAN_OPTIONS=detect_leaks=0"},
                    -1, -1, folder / "program.log");
        if (auto id = WindowNamed(x, "CORVINA Flash Programmer  \\[virtual bench\\]")) main = *id;
    }
    ~WindowProgram() {
        if (pid > 0) Kill(pid);
    }

    // What the program said, and whether it still runs: for a window that did not show.
    std::string Said() const {
        return (waitpid(pid, nullptr, WNOHANG) == 0 ? "running; " : "ended; ") + TempFolder::Read(folder / "program.log") +
               (Xdo(x, {"getdisplaygeometry"}, 2s) ? " (the X server answers)" : " (the X server does not answer)") +
               (kill(x.pid, 0) == 0 ? " Xvfb runs" : " Xvfb gone");
    }

    std::optional<sim::LinesFile::State> Lines() const { return sim::LinesFile::Read(chips / programs::kLinesFile); }

    // Write, as the user starts it from the keyboard; true once the socket is
    // powered with the programming voltage applied.
    bool StartWrite() {
        if (main.empty() || !Xdo(x, {"windowfocus", "--sync", main, "key", "alt+w"})) return false;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            if (const auto lines = Lines(); lines && lines->supplyOn && !(lines->controlPort & 0x02)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The command goes on: the socket's lines keep changing.
    bool Running() const {
        const auto before = Lines();
        std::this_thread::sleep_for(300ms);
        const auto after = Lines();
        return before && after && after->changes > before->changes && after->supplyOn;
    }
    bool AtRestWithin(std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto lines = Lines(); lines && !lines->supplyOn && (lines->controlPort & 0x02) && !lines->dataDriven)
                return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
    std::optional<int> Ends(std::chrono::milliseconds limit) {
        const auto code = EndsWithin(pid, limit);
        if (code) pid = -1;
        return code;
    }
};

#define NEED_X_SESSION(x)                                                                      \
    if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "Xvfb and xdotool needed"; \
    ASSERT_TRUE((x).Up() && Answers(x)) << "Xvfb did not start"

// Esc, a real key through the X server, asks; the command runs on while the
// question is open; No lets it go on, Yes stops it with the board at rest.
TEST(XSession, EscAsksToStopWhileTheWriteRunsOn) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        XServer x;
        NEED_X_SESSION(x);
        WindowProgram corvina(x);
        ASSERT_FALSE(corvina.main.empty()) << "the window did not show: " << corvina.Said();
        ASSERT_TRUE(corvina.StartWrite());
        ASSERT_TRUE(Xdo(x, {"key", "--window", corvina.main, "Escape"}));
        const auto question = WindowNamed(x, "WRITE");
        ASSERT_TRUE(question) << "Esc asked nothing";
        EXPECT_TRUE(corvina.Running()) << "the command runs on while the question is open";
        ASSERT_TRUE(Xdo(x, {"windowfocus", "--sync", *question, "key", yes ? "y" : "n"}));
        if (yes) {
            EXPECT_TRUE(corvina.AtRestWithin(5s)) << "stopped, the board at rest";
            EXPECT_TRUE(WindowNamed(x, "WRITE", *question)) << "where it stopped, in a box";
        } else {
            EXPECT_TRUE(corvina.Running()) << "No: the command goes on";
        }
        kill(corvina.pid, SIGTERM);
        EXPECT_EQ(corvina.Ends(10s), 128 + SIGTERM);
        EXPECT_TRUE(corvina.AtRestWithin(0ms));
    }
}

// The close box, as a window manager sends it, asks too; Yes stops the
// command and the window closes once the board is at rest.
TEST(XSession, TheCloseBoxAsksToStopAndClosesAfterTheRest) {
    XServer x;
    NEED_X_SESSION(x);
    WindowProgram corvina(x);
    ASSERT_FALSE(corvina.main.empty()) << "the window did not show: " << corvina.Said();
    ASSERT_TRUE(corvina.StartWrite());
    const pid_t close = Spawn({X_CLOSE_WINDOW, corvina.main}, {"DISPLAY=" + x.display});
    ASSERT_EQ(EndsWithin(close, 10s), 0);
    const auto question = WindowNamed(x, "WRITE");
    ASSERT_TRUE(question) << "the close box asked nothing";
    EXPECT_TRUE(corvina.Running()) << "the command runs on while the question is open";
    ASSERT_TRUE(Xdo(x, {"windowfocus", "--sync", *question, "key", "y"}));
    EXPECT_TRUE(corvina.AtRestWithin(5s));
    const auto stopped = WindowNamed(x, "WRITE", *question);
    ASSERT_TRUE(stopped) << "where it stopped, in a box";
    ASSERT_TRUE(Xdo(x, {"windowfocus", "--sync", *stopped, "key", "Return"}));
    EXPECT_EQ(corvina.Ends(10s), 0) << "closed once the command was over";
}

// The X connection lost in the middle of a Write: the window system's library
// ends the program with exit(1) from inside its event handling. The command
// stops, the board rests, the settings are kept, and then the program ends.
enum class Gone { ServerEnds, ClientKilled };

class XGone : public testing::TestWithParam<Gone> {};

TEST_P(XGone, TheBoardRestsBeforeTheProgramEnds) {
    XServer x;
    NEED_X_SESSION(x);
    WindowProgram corvina(x);
    ASSERT_FALSE(corvina.main.empty()) << "the window did not show: " << corvina.Said();
    ASSERT_TRUE(corvina.StartWrite());
    if (GetParam() == Gone::ServerEnds)
        x.End();
    else
        ASSERT_TRUE(Xdo(x, {"windowkill", corvina.main}));
    EXPECT_EQ(corvina.Ends(15s), 1) << "the library's exit status";
    EXPECT_TRUE(corvina.AtRestWithin(0ms)) << "supply and programming voltage off, data lines released";
    EXPECT_TRUE(std::filesystem::exists(corvina.folder.path() / "config" / "corvina-sim" / "Corvina.set"))
        << "the settings were saved";
}

INSTANTIATE_TEST_SUITE_P(Connection, XGone, testing::Values(Gone::ServerEnds, Gone::ClientKilled),
                         [](const auto& p) { return p.param == Gone::ServerEnds ? "ServerEnds" : "ClientKilled"; });

}  // namespace
}  // namespace test
