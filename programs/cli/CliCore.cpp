// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/cli/CliCore.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>

#include "device/BoardGuard.h"
#include "device/BoardSelfTest.h"
#include "device/HexText.h"
#include "device/LineTest.h"
#include "device/Outcome.h"
#include "device/PortSession.h"
#include "device/Stop.h"
#include "programs/Boards.h"
#include "programs/ProgramText.h"
#include "programs/cli/ImageFiles.h"
#include "programs/cli/LineTestTerminal.h"
#include "programs/cli/ProgressBar.h"
#include "shell/AtomicFile.h"
#include "shell/ProgressText.h"
#include "sim/Vcd.h"

namespace cli {
namespace {

// The routine's progress to the bar, where there is one, and the stop request to the routine.
class CommandProgress : public device::ProgressSink {
public:
    CommandProgress(std::optional<ProgressBar>& bar, const device::StopRequest& stop) : bar_(bar), stop_(stop) {}
    void ShowProgress(uint16_t address) override {
        if (bar_) bar_->ShowProgress(address);
    }
    void ShowActivity(std::string_view word) override {
        if (bar_) bar_->ShowActivity(word);
    }
    bool StopRequested() const override { return stop_.Requested(); }

private:
    std::optional<ProgressBar>& bar_;
    const device::StopRequest& stop_;
};

// One line a chip: its name, its size in bytes and its facts, tab-separated.
std::string ChipList(const Program& program) {
    std::string list;
    for (const Chip& chip : program.chips)
        list += std::string(chip.name) + "\t" + std::to_string(chip.size) + "\t" + chip.facts + "\n";
    return list;
}

// The line test holds one line at a time until the user answers on the terminal.
int WalkSocketLines(const Program& program, const Choice& choice, Board& board, device::PortSession& session,
                    const std::function<int(const std::string&)>& stopped, std::ostream& out, std::ostream& err) {
    const device::SocketWalk* walk = board.device.LinesOfSocket();
    if (!walk) {
        err << program.name << ": this board has no socket lines to walk\n";
        return kUsage;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        err << program.name << ": line-test needs a terminal: it shows each step and waits for Enter, b or q\n";
        return kUsage;
    }
    device::LineTestReport report{device::LineTestReport::End::NoPort, {}};
    {
        TerminalKeys keys(STDIN_FILENO);
        TerminalScreens screens(out);
        report = device::RunLineTest(session, board.board, choice.portBase, [&] { board.device.BoardIdle(); }, *walk,
                                     keys, screens);
    }
    if (session.Stopping().Requested()) return stopped(report.text);
    switch (report.end) {
        case device::LineTestReport::End::Walked:
            if (!choice.quiet) out << "\n" << report.text << "\n";
            return out.flush() ? kDone : kOutput;
        case device::LineTestReport::End::NoPort: err << report.text << "\n"; return kNoPort;
        default: err << "\n" << report.text << "\n"; return kFailed;
    }
}

std::string Seconds(uint64_t nanoseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(nanoseconds) / 1e9);
    return text;
}

}  // namespace

int Execute(const Program& program, const Choice& choice, shell::AppState& state, Board board, std::ostream& out,
            std::ostream& err) {
    const Command& command = *choice.command;
    const Chip& chip = program.chips.at(choice.deviceType);
    state.DeviceType = choice.deviceType;
    state.DeviceSize = chip.size;
    state.PortBase = choice.portBase;
    state.EraseBuffer();
    if (command.file == FileUse::In) {
        const ImageRule rule{chip.name, chip.size, program.window ? program.window() : std::nullopt};
        if (const std::string refused = LoadImage({choice.file, choice.format, choice.offset}, state, rule);
            !refused.empty()) {
            err << program.name << ": " << choice.file << ": " << refused << "\n";
            return kUsage;
        }
    }

    board.device.StartUpBoard();
    device::StopRequest stop;
    device::PortSession session(board.port, board.board, [&] { board.device.RestAtStart(); });
    session.StopOn(&stop);
    const auto stopped = [&](const std::string& said) {
        err << said << "\n";
        return 128 + stop.Signal();
    };
    if (command.walksLines) return WalkSocketLines(program, choice, board, session, stopped, out, err);
    if (!command.entry) {
        // The session turns the signals into the stop while it holds the board.
        const device::BoardReport report =
            device::RunBoardSelfTest(session, board.board, choice.portBase, [&] { board.device.BoardIdle(); });
        if (stop.Requested()) return stopped(report.text);
        if (!report.Passed()) {
            err << report.text << "\n";
            return report.finding == device::BoardFinding::NoAccess ? kNoPort : kFailed;
        }
        if (!choice.quiet) out << report.text << "\n";
        return kDone;
    }
    const uint64_t startedAt = board.bench ? board.bench->Now() : 0;
    const auto benchTime = [&] {
        if (board.bench && !choice.quiet)
            out << "Time on real hardware, as the bench estimates it at " +
                       shell::AccessTimeText(board.bench->AccessNanoseconds()) + " per port access: "
                << Seconds(board.bench->Now() - startedAt) << "\n";
    };

    // The chip in the socket is read first, in the same hold of the board as
    // the command: a wrong chip, or none, is neither erased nor taken for blank.
    const bool signature = command.entry == program.signature;
    const bool forced = program.force && *program.force;
    const bool judged = program.judgeChip && (signature || !forced);
    std::optional<ChipFound> found;
    std::string result;
    const std::string refused = [&] {
        std::optional<ProgressBar> shown;
        if (!choice.quiet && isatty(STDERR_FILENO)) shown.emplace(command.activity, state.DeviceSize);
        CommandProgress progress(shown, stop);
        // Another device's read leaves the device chosen as it was, whatever happens.
        const SignatureAs readAs = [&](uint16_t deviceType) {
            if (stop.Requested()) return std::string();
            struct Chosen {
                shell::AppState& state;
                uint16_t type;
                ~Chosen() { state.DeviceType = type; }
            } chosen{state, choice.deviceType};
            state.DeviceType = deviceType;
            return (board.device.*program.signature)(progress);
        };
        return session.Run(choice.portBase, [&] {
            if (judged) {
                const std::string report = (board.device.*program.signature)(progress);
                found = program.judgeChip(report, choice.deviceType, readAs);
                if (signature) result = report;
                if (signature || found->kind != ChipFound::Chosen) return;
            }
            result = (board.device.*command.entry)(progress);
        });
    }();
    if (stop.Requested()) {
        if (!refused.empty()) return stopped(refused);  // before it began
        // Where the command stopped, or what it did when the signal came after its last byte.
        return stopped(result == device::kResultOk && command.success ? command.success() : result);
    }
    if (!refused.empty()) {
        err << refused << "\n";
        return kNoPort;
    }
    int status = kDone;
    // A read in doubt (a locked chip's one value) is no backup: its file only when forced.
    const bool readInDoubt = command.file == FileUse::Out && result != device::kResultOk &&
                             board.device.ReadInDoubt(result);
    if (found && found->kind == ChipFound::NoReport) {  // the command could not run
        err << found->text << "\n";
        status = kFailed;
    } else if (signature) {
        out << result << "\n";
        if (found) out << found->text << "\n";
        if (found && found->kind != ChipFound::Chosen) status = kFailed;
    } else if (found && found->kind != ChipFound::Chosen) {
        err << found->text << "\nNothing was done; --force runs the command all the same.\n";
        status = kFailed;
    } else if (readInDoubt && !forced) {
        err << result << "\nNo file was written; --force writes it all the same.\n";
        status = kFailed;
    } else if (result != device::kResultOk && !readInDoubt) {
        err << result << "\n";
        status = kFailed;
    } else if (command.file == FileUse::Out) {
        if (readInDoubt) err << result << "\n";
        if (const std::string saved = SaveImage({choice.file, choice.format, choice.offset}, state, program.name);
            !saved.empty()) {
            err << program.name << ": " << choice.file << ": " << saved << "\n";
            return choice.file == "-" ? kOutput : kUsage;  // the chip was read; the file is what failed
        }
        if (readInDoubt) err << "The file was written all the same, as --force asks.\n";
    }
    if (status == kDone && command.success && !choice.quiet) out << command.success() << "\n";
    benchTime();
    // A report that could not be written leaves the user without the outcome.
    if (!out.flush()) {
        err << program.name << ": the outcome could not be written to standard output\n";
        return status == kDone ? kOutput : status;
    }
    return status;
}

namespace {

int Run(const Program& program, shell::AppState& state, int argc, char** argv) {
    Parsed parsed;
    try {
        parsed = TakeCommandLine(program, argc, argv);
    } catch (const UsageError& error) {
        std::cerr << program.name << ": " << error.message << "\nTry '" << program.name << " --help'.\n";
        return kUsage;
    }
    if (parsed.stop != Stop::None) {
        if (parsed.stop == Stop::Help)
            std::cout << program.usage << CommonUsage(program);
        else if (parsed.stop == Stop::List)
            std::cout << ChipList(program);
        else
            std::cout << programs::VersionText(program.name, program.windows);
        return std::cout.flush() ? kDone : kOutput;
    }
    const Choice& choice = parsed.choice;
    // With the data on standard output, everything else goes to standard error.
    std::ostream& out = choice.command->file == FileUse::Out && choice.file == "-" ? std::cerr : std::cout;
    if (!choice.bench) {
        programs::RealBoard real;
        real.port.PortChosenWith("-p (lpt1, lpt2, lpt3, /dev/parportN or the port's address)");
        const auto device = program.device(real.board);
        return Execute(program, choice, state, {real.port, real.timer, real.board, *device}, out, std::cerr);
    }
    programs::VirtualBoard virtualBoard;
    sim::BenchBoard& bench = virtualBoard.bench;
    bench.bench.AccessTakes(choice.accessNanoseconds);
    bench.bench.RunInRealTime(choice.realTime);
    const auto device = program.device(bench.board);
    shell::AppState socket;
    socket.DeviceType = choice.socketType == -1 ? choice.deviceType
                        : choice.socketType == -2 ? uint16_t{0xFFFF}
                                                  : static_cast<uint16_t>(choice.socketType);
    const auto chips = program.virtualChips(socket, bench.bench, *device, choice.chipFolder);
    const Board board{bench.bench, bench.timer, bench.board, *chips, &bench.bench};
    if (choice.vcdFile.empty()) return Execute(program, choice, state, board, out, std::cerr);

    // The socket's lines while the command runs, from the board's rest on;
    // the file is replaced only when the command reached the board, and
    // whether it could be does not change the command's outcome.
    std::ostringstream dump;
    const std::string_view chip =
        choice.socketType == -2 ? std::string_view() : program.chips.at(socket.DeviceType).name;
    sim::VcdRecorder vcd(dump, chip);
    vcd.Range(choice.vcdFirst, choice.vcdLast);
    vcd.Start(bench.bench.Lines(), bench.bench.Now());
    bench.bench.Watch(&vcd);
    const uint64_t before = bench.bench.AccessCount();
    const int status = Execute(program, choice, state, board, out, std::cerr);
    bench.bench.Watch(nullptr);
    if (bench.bench.AccessCount() == before) return status;
    if (const std::string failure = shell::ReplaceFile(choice.vcdFile, dump.str()); !failure.empty()) {
        std::cerr << program.name << ": the socket dump could not be written: " << failure << "\n";
        return status;
    }
    if (!choice.quiet) out << "Socket dump: " << choice.vcdFile << ", " << vcd.Bytes() << " bytes\n";
    return status;
}

}  // namespace

int Main(const Program& program, shell::AppState& state, int argc, char** argv) {
    // A closed pipe is an output error like a full disk, with its status and
    // message, never a death in the middle of a line.
    device::IgnoreBrokenPipes();
    // Whatever goes wrong reaches the user as a message, never as an abort.
    try {
        return Run(program, state, argc, argv);
    } catch (const std::exception& error) {
        std::cerr << program.name << ": " << error.what() << "\n";
    } catch (...) {
        std::cerr << program.name << ": an unexpected error\n";
    }
    return kUsage;
}

}  // namespace cli
