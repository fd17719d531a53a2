// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's core on a port that cannot be had: a real machine's
// port cannot be refused safely in a test (as root, direct I/O may succeed),
// so the refusal comes from a port of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RefusingPort.h"
#include "FakeParports.h"
#include "TempFolder.h"
#include "io/Timer.h"
#include "programs/cli/CliCore.h"
#include "shell/DeviceLayer.h"
#include "sim/BenchBoard.h"

namespace test {
namespace {

struct RefusedBoard {
    RefusingPort port{"No access to the port at 0378"};
    io::SteadyClock clock;
    io::Timer timer{port, clock};
    io::Board board{port, timer};
};

class CountingDevice : public shell::DeviceLayer {
public:
    std::string BlankCheckDevice(device::ProgressSink&) override { return ++entries, "OK"; }
    std::string ReadDevice(device::ProgressSink&) override { return ++entries, "OK"; }
    std::string WriteDevice(device::ProgressSink&) override { return ++entries, "OK"; }
    std::string VerifyDevice(device::ProgressSink&) override { return ++entries, "OK"; }
    void BoardIdle() override { ++entries; }
    int entries = 0;
};

TEST(CliCore, NoPortEndsWithStatus3AndWritesNoFile) {
    TempFolder folder;
    cli::Program program;
    program.name = "test-cli";
    program.chips = {{"T1", 0x100}};
    program.commands = {{"read", "Reading", &shell::DeviceLayer::ReadDevice, cli::FileUse::Out, [] { return std::string("done"); }}};
    RefusedBoard refused;
    RefusingPort& port = refused.port;
    CountingDevice device;
    shell::AppState state;
    cli::Choice choice;
    choice.command = &program.commands[0];
    choice.file = folder / "out.hex";
    choice.quiet = true;
    std::ostringstream out, err;
    const int status = cli::Execute(program, choice, state, {port, refused.timer, refused.board, device}, out, err);
    EXPECT_EQ(status, cli::kNoPort);
    EXPECT_EQ(err.str(), "No access to the port at 0378\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(device.entries, 0) << "nothing ran";
    EXPECT_EQ(port.touched, 0) << "the board was not touched";
    EXPECT_FALSE(std::filesystem::exists(choice.file));
}

// The self-test's exit status: 0 for a board that answers, 1 for one that
// does not, 3 without the port; the report goes to standard error on failure.
TEST(CliCore, SelfTestExitStatus) {
    cli::Program program;
    program.name = "test-cli";
    program.chips = {{"T1", 0x100}};
    const cli::Command selfTest{"self-test", "Testing Board", nullptr, cli::FileUse::None, nullptr};
    cli::Choice choice;
    choice.command = &selfTest;
    for (const int stuck : {-1, 0, 1}) {
        sim::BenchBoard b;
        if (stuck >= 0) b.bench.StatusBit7(stuck == 1);
        CountingDevice device;
        shell::AppState state;
        std::ostringstream out, err;
        const int status = cli::Execute(program, choice, state, {b.bench, b.timer, b.board, device}, out, err);
        EXPECT_EQ(status, stuck < 0 ? cli::kDone : cli::kFailed);
        EXPECT_TRUE((stuck < 0 ? out : err).str().starts_with(stuck < 0 ? "The board answers" : "The board does not answer"))
            << out.str() << err.str();
        EXPECT_EQ(device.entries, 2) << "the rest before the test and the one after it";
    }
    RefusedBoard refused;
    RefusingPort& port = refused.port;
    CountingDevice device;
    shell::AppState state;
    std::ostringstream out, err;
    EXPECT_EQ(cli::Execute(program, choice, state, {port, refused.timer, refused.board, device}, out, err), cli::kNoPort);
    EXPECT_EQ(err.str(), "No access to the port at 0378\n");
    EXPECT_EQ(port.touched, 0);
}

// A port that stops answering in the middle of a command, as a card that is
// pulled or a cable that is cut would: status 3, the port's message, no OK.
TEST(CliCore, APortThatStopsAnsweringEndsWithStatus3AndNoOk) {
    struct FailingPort : io::PortIo {
        std::string Claim(uint16_t, const std::function<bool()>& = {}) override { return {}; }
        void Release() override {}
        void PortOut(uint16_t, uint16_t) override {
            if (++writes > 50) throw io::PortError("The parallel port at 0x378 stopped answering: it is gone.");
        }
        uint16_t PortIn(uint16_t) override { return 0xFF; }
        int writes = 0;
    } port;
    io::SteadyClock clock;
    io::Timer timer(port, clock);
    io::Board board(port, timer);
    struct Writing : CountingDevice {
        io::Board* board = nullptr;
        std::string WriteDevice(device::ProgressSink&) override {
            for (int i = 0; i < 10; ++i) board->ShiftOutData();
            return "OK";
        }
    } device;
    device.board = &board;
    TempFolder folder;
    cli::Program program;
    program.name = "test-cli";
    program.chips = {{"T1", 0x100}};
    program.commands = {{"write", "Programming", &shell::DeviceLayer::WriteDevice, cli::FileUse::In,
                         [] { return std::string("Programming/Verify OK"); }}};
    cli::Choice choice;
    choice.command = &program.commands[0];
    choice.file = folder.Write("in.bin", std::string(0x100, '\x5A'));
    choice.format = shell::ImageFormat::Raw;  // as the command line takes it from the name
    shell::AppState state;
    std::ostringstream out, err;
    EXPECT_EQ(cli::Execute(program, choice, state, {port, timer, board, device}, out, err), cli::kNoPort);
    EXPECT_NE(err.str().find("stopped answering: it is gone."), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("The command was cut short"), std::string::npos) << err.str();
    EXPECT_EQ(out.str().find("OK"), std::string::npos) << out.str();
}

TEST(CliCore, APortIsChosenByItsNameItsAddressOrItsDevice) {
    FakeParports system;
    const std::pair<std::string, std::optional<uint16_t>> cases[] = {
        {"lpt2", 0x278},          {"LPT3", 0x3BC},        {"0x3bc", 0x3BC},       {"0X378", 0x378},
        {system.Device(3), 0xD010}, {"0xd010", 0xD010},   {system.Device(1), 0x278},
        {"0xD020", std::nullopt}, {"lpt4", std::nullopt}, {system.Device(2), std::nullopt},  // no address the kernel gives
        {"/dev/parport3", std::nullopt},                                                     // not this system's
        {"", std::nullopt},
    };
    for (const auto& [typed, base] : cases) EXPECT_EQ(cli::ChosenPort(typed, system.paths), base) << typed;
}

}  // namespace
}  // namespace test
