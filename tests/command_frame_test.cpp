// SPDX-License-Identifier: GPL-3.0-or-later
// The frame around every device command, with a device layer of the test's own.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <stdexcept>

#include "RefusingPort.h"
#include "Programs.h"
#include "SocketProbe.h"
#include "shell/CorvinaDevice.h"
#include "sim/FlashChip.h"


namespace test {
namespace {

// What the window showed while an entry ran.
struct Seen {
    // Each field is copied from the view at the moment an entry starts. `command` and `progress`
    // are whether the stxCmd and stxAdres labels are visible, and `activity` is the text of
    // stxCmd.
    bool busy, statusBar, command, progress;
    std::string activity;
};

// Stands in for the device layer. It records each entry and the window as that entry found it, and
// returns a scripted text or throws. Bind must come before any entry runs, because Run reads
// through view_ and ReadDevice writes through state_.
class TestDevice : public shell::DeviceLayer {
public:
    void Bind(shell::AppState& state, FakeMainView& view) {
        state_ = &state;
        view_ = &view;
    }

    std::string BlankCheckDevice(device::ProgressSink& p) override { return Run("BlankCheck", p); }
    std::string ReadDevice(device::ProgressSink& p) override {
        std::string text = Run("Read", p);
        // The 4096 bytes of 0x5A written here sum to 0x5A000. The Read test expects the checksum
        // A000, which is the low 16 bits of that sum, and 5A in the first cell.
        for (size_t i = 0; i < 0x1000; ++i) state_->DataBuffer[i] = 0x5A;
        return text;
    }
    std::string WriteDevice(device::ProgressSink& p) override { return Run("Write", p); }
    std::string VerifyDevice(device::ProgressSink& p) override { return Run("Verify", p); }
    std::string EraseDevice(device::ProgressSink& p) override { return Run("Erase", p); }
    std::string ReadSignature(device::ProgressSink& p) override { return Run("Signature", p); }
    // Only recorded and never snapshotted, so `calls` shows each rest in its place between the
    // entries while `seen` holds one item per entry.
    void BoardIdle() override { calls.push_back("BoardIdle"); }

    // Any text other than exactly "OK" is taken by the frame as a failure, the empty string
    // included.
    std::string result = "OK";  // what each entry returns
    bool throws = false;
    // Runs inside the entry, after the progress report, so a test can touch ports, state or
    // handlers while the command is in flight.
    std::function<void()> during;
    std::vector<std::string> calls;
    std::vector<Seen> seen;

private:
    // The order of steps matters. The snapshot comes before the progress report, so it shows the
    // frame the command set up and not the frame's reaction to progress. A throw comes after
    // `during`, so an error test still runs the test's action first.
    std::string Run(const char* entry, device::ProgressSink& progress) {
        calls.push_back(entry);
        seen.push_back({view_->busy, view_->Visible(Ctl::stsBar), view_->Visible(Ctl::stxCmd),
                        view_->Visible(Ctl::stxAdres), view_->Text(Ctl::stxCmd)});
        progress.ShowProgress(0x00FF);
        if (during) during();
        if (throws) throw std::runtime_error("board gone");
        return result;
    }
    // Both are null until Bind.
    shell::AppState* state_ = nullptr;
    FakeMainView* view_ = nullptr;
};

// A program whose device commands reach the test device.
template <class P>
struct Framed {
    // Members are built in declaration order, so the device exists before the program that is
    // given its address.
    TestDevice device;
    P program{false, &device};
    decltype(P::state)& state = program.state;
    FakeMainView& view = program.view;
    decltype(P::logic)& logic = program.logic;
    sim::BenchBoard& board = program.board;
    std::vector<std::string> startUpCalls;
    // Bind comes before FormCreate so that any entry start-up reaches can see the window. The
    // start-up calls are saved and then cleared, so a test's `calls` begin with the command's own
    // rest.
    Framed() {
        device.Bind(state, view);
        logic.FormCreate();
        startUpCalls = device.calls;
        device.calls.clear();
    }
};

using CorvinaFrame = Framed<Corvina>;
using QuillonFrame = Framed<Quillon>;

// The window at rest: status bar shown, command and progress labels hidden, not busy. `what` names
// the failing case.
void ExpectAtRest(const FakeMainView& view, const char* what) {
    EXPECT_TRUE(view.Visible(Ctl::stsBar)) << what;
    EXPECT_FALSE(view.Visible(Ctl::stxCmd)) << what;
    EXPECT_FALSE(view.Visible(Ctl::stxAdres)) << what;
    EXPECT_FALSE(view.busy) << what;
}

TEST(CommandFrame, StartUpRestsTheBoardAndTouchesNoTimerPort) {
    CorvinaFrame fresh;
    EXPECT_EQ(fresh.startUpCalls, std::vector<std::string>{"BoardIdle"});
    // Port 0x61 and port 0x43 must both show zero writes.
    EXPECT_EQ(fresh.board.bench.Writes(0x61) + fresh.board.bench.Writes(0x43), 0u) << "the PC's timer is left alone";
    EXPECT_EQ(fresh.board.bench.UnclaimedAccesses(), 0u) << "with the port claimed";
    QuillonFrame q;
    EXPECT_EQ(q.startUpCalls, std::vector<std::string>{"BoardIdle"});
    EXPECT_EQ(q.board.bench.UnclaimedAccesses(), 0u);
}

// The accesses in `during` happen inside the entry, so they count as claimed. A direct PortOut
// after the commands is the only unclaimed access, which shows the claim ended with the command.
TEST(CommandFrame, TheEntryRunsWithThePortClaimed) {
    CorvinaFrame c;
    c.device.during = [&] {
        c.board.board.ShiftOutData();
        c.board.board.ReadDataByte();
    };
    c.logic.cmdVerifyClick();
    c.logic.cmdSignatureClick();
    EXPECT_GT(c.board.bench.Writes(0x378), 0u);
    EXPECT_EQ(c.board.bench.UnclaimedAccesses(), 0u);
    c.board.bench.PortOut(0x378, 0x10);
    EXPECT_EQ(c.board.bench.UnclaimedAccesses(), 1u) << "released after the command";
}

// Every command is tried with a good result, an error text and an empty text. For example, Write
// returning "" must show the box {"", "WRITE", Error}, and ResultText must become "" in place of
// the stale "OK".
TEST(CommandFrame, EachCommandShowsItsWordAndReportsWhatItsEntryReturned) {
    struct Case {
        const char* name;
        void (shell::CorvinaMain::*click)();
        const char* activity;
        const char* title;
        const char* okText;
        Box failureBox;
    };
    const Case cases[] = {
        {"BlankCheck", &shell::CorvinaMain::cmdBlankChkClick, "Blank Checking", "BLANK CHECK", "Blank Check O.K",
         Box::Warning},
        {"Write", &shell::CorvinaMain::cmdWriteClick, "Programming", "WRITE", "Programming/Verify OK", Box::Error},
        {"Verify", &shell::CorvinaMain::cmdVerifyClick, "Verifying", "VERIFY", "Verify OK", Box::Warning},
        {"Read", &shell::CorvinaMain::cmdReadClick, "Reading", "READ", "Data Reading Complete", Box::Warning},
    };
    // An entry that says nothing must not pass for a good one: an "OK" from an
    // earlier command is still in ResultText.
    for (const Case& k : cases) {
        for (const char* result : {"OK", "Buffer Verify Error @ Address  012A", ""}) {
            CorvinaFrame c;
            c.device.result = result;
            c.state.ResultText = "OK";
            c.state.HexFileName = "/w/a.hex";
            (c.logic.*k.click)();
            // ASSERT and not EXPECT, because seen[0] is read next.
            ASSERT_EQ(c.device.calls, (std::vector<std::string>{"BoardIdle", k.name})) << "the board rested first";
            const Seen& seen = c.device.seen[0];
            // The frame is up before the entry runs: busy, status bar hidden, command word and
            // progress shown.
            EXPECT_TRUE(seen.busy && !seen.statusBar && seen.command && seen.progress) << k.name;
            EXPECT_EQ(seen.activity, k.activity);
            ExpectAtRest(c.view, k.name);
            const bool ok = std::string(result) == "OK";
            EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{ok ? k.okText : result, k.title,
                                                            ok ? Box::Information : k.failureBox}}))
                << k.name << " " << result;
            EXPECT_EQ(c.state.ResultText, result);
            // For example, a Read returning "" keeps "/w/a.hex", and only a Read returning "OK"
            // clears it.
            const bool dropsFile = ok && std::string(k.name) == "Read";
            EXPECT_EQ(c.state.HexFileName, dropsFile ? "" : "/w/a.hex") << "only a good Read drops the file";
        }
    }
}

TEST(CommandFrame, AGoodReadLeavesTheChipInTheBufferAndNoFileName) {
    CorvinaFrame c;
    c.state.HexFileName = "/home/ann/blink.hex";
    c.logic.cmdReadClick();
    EXPECT_EQ(c.device.seen[0].activity, "Reading");
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Data Reading Complete", "READ", Box::Information}}));
    EXPECT_EQ(c.state.HexFileName, "");
    // The dropped file's folder, trailing slash included, is kept for the next file dialog.
    EXPECT_EQ(c.state.LastFolder, "/home/ann/");
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");
    EXPECT_EQ(c.view.Cell(1, 1), "5A");
    EXPECT_EQ(c.view.Text(Ctl::stxCkSum), "A000");
    ExpectAtRest(c.view, "Read");
}

TEST(CommandFrame, CorvinaWriteSaysLockBitsByTheProgramBitsAfterTheEntry) {
    CorvinaFrame c;
    c.logic.cmdWriteClick();
    EXPECT_EQ(c.view.boxes.back().text, "Programming/Verify OK");
    // ProgramBits is 0 in the first Write, so that box has no lock-bit line.
    c.device.during = [&] { c.state.ProgramBits = 0x04; };  // the word is read after the entry
    c.logic.cmdWriteClick();
    EXPECT_EQ(c.view.boxes.back().text, "Programming/Verify OK\nLock Bits Programmed");
    EXPECT_FALSE(c.view.Checked(Ctl::chkLB3)) << "the frame looks at the word, not the boxes";
}

// An error text of several lines is shown unchanged, as a Warning titled ERASE.
TEST(CommandFrame, QuillonErase) {
    QuillonFrame q;
    q.logic.cmdEraseClick();
    EXPECT_EQ(q.device.seen[0].activity, "Erasing");
    EXPECT_EQ(q.view.boxes.back(), (ShownBox{"Erasing OK", "ERASE", Box::Information}));
    q.device.result = "Erasing Error @ Device Address  0000\nData Read  =  00";
    q.logic.cmdEraseClick();
    EXPECT_EQ(q.view.boxes.back(), (ShownBox{q.device.result, "ERASE", Box::Warning}));
}

// The snapshot shows the window not busy and the status bar still up, so the entry ran without the
// frame. Even an empty report is shown as Information.
TEST(CommandFrame, SignatureHasNoFrameAndAlwaysInforms) {
    for (const char* report : {"", "Signature Bytes Info For 89C52\nByte-1  = 1E\nByte-2  = 52\nByte-3  = FF"}) {
        CorvinaFrame c;
        c.device.result = report;
        c.logic.cmdSignatureClick();
        const Seen& seen = c.device.seen[0];
        EXPECT_FALSE(seen.busy);
        EXPECT_TRUE(seen.statusBar);
        EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{report, "SIGNATURE", Box::Information}})) << "what the chip said";
    }
}

// Test Board runs on the selected port between two rests and tells its
// finding in the box: information for a board that answers, error otherwise.
TEST(CommandFrame, TestBoardReportsInItsBox) {
    // `stuck` forces status bit 7 to read false, which makes the board fail to answer. nullopt
    // leaves the bench's own behaviour. Either way the board is rested before and after the test.
    for (const bool stuck : {false, true}) {
        QuillonFrame q;
        q.board.bench.StatusBit7(stuck ? std::optional<bool>(false) : std::nullopt);
        q.logic.mnuPortTestBoardClick();
        EXPECT_EQ(q.device.calls, (std::vector<std::string>{"BoardIdle", "BoardIdle"}));
        ASSERT_EQ(q.view.boxes.size(), 1u);
        EXPECT_EQ(q.view.boxes[0].title, "TEST BOARD");
        EXPECT_EQ(q.view.boxes[0].kind, stuck ? Box::Error : Box::Information);
        EXPECT_TRUE(q.view.boxes[0].text.starts_with(stuck ? "The board does not answer at 0x378" : "The board answers at 0x378"))
            << q.view.boxes[0].text;
        EXPECT_EQ(q.board.bench.UnclaimedAccesses(), 0u);
        ExpectAtRest(q.view, "after the test");
    }
}

// The error comes back from the command's thread and is shown on the window's.
TEST(CommandFrame, AnErrorInsideTheEntryRestsTheBoardAndTheDisplay) {
    // The thrown text becomes an Error box titled with the command. The board is rested once more
    // after the failed entry, and the window is released from busy and held controls.
    CorvinaFrame c;
    c.device.throws = true;
    c.logic.cmdWriteClick();
    EXPECT_EQ(c.device.calls, (std::vector<std::string>{"BoardIdle", "Write", "BoardIdle"}));
    ExpectAtRest(c.view, "after an error");
    EXPECT_FALSE(c.logic.Busy());
    EXPECT_FALSE(c.view.controlsHeld);
    ASSERT_EQ(c.view.boxes.size(), 1u);
    EXPECT_EQ(c.view.boxes[0], (ShownBox{"board gone", "WRITE", Box::Error}));
}

// A port that cannot be had.
TEST(CommandFrame, WithoutPortAccessNothingIsTouched) {
    // Each command, including Signature and Test Board, which use no frame, must report the port's
    // refusal as an Error box. The device, the port, the buffer and the file name stay untouched,
    // and start-up does not rest the board either.
    TempFolder folder;
    shell::CorvinaState state;
    FakeMainView view;
    RefusingPort port("no access to 888");
    io::SteadyClock clock;
    io::Timer timer(port, clock);
    io::Board board(port, timer);
    TestDevice device;
    device.Bind(state, view);
    shell::CorvinaMain logic(state, view, {port, timer, board, &device},
                             shell::SettingsLocation("P.set", {folder.path()}));
    logic.FormCreate();
    state.HexFileName = "/w/a.hex";
    const shell::Buffer before = state.DataBuffer;
    const std::pair<const char*, void (shell::CorvinaMain::*)()> commands[] = {
        {"READ", &shell::CorvinaMain::cmdReadClick},
        {"WRITE", &shell::CorvinaMain::cmdWriteClick},
        {"SIGNATURE", &shell::CorvinaMain::cmdSignatureClick},
        {"TEST BOARD", &shell::CorvinaMain::mnuPortTestBoardClick},
    };
    for (auto [title, click] : commands) {
        // Cleared before each command so that each one is held to exactly one box.
        view.boxes.clear();
        (logic.*click)();
        EXPECT_EQ(view.boxes, (std::vector<ShownBox>{{"no access to 888", title, Box::Error}})) << title;
    }
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(port.touched, 0);
    EXPECT_EQ(state.DataBuffer, before);
    EXPECT_EQ(state.HexFileName, "/w/a.hex");
    ExpectAtRest(view, "refused");
}

// The bench behind a port that cannot be had until the user picks another.
struct LateBench : io::PortIo {
    // Refuses every claim until `refuse` is cleared; after that claims, releases and port accesses
    // pass straight to the bench. The claim's callback argument is ignored.
    sim::Bench& bench;
    bool refuse = true;
    explicit LateBench(sim::Bench& b) : bench(b) {}
    std::string Claim(uint16_t base, const std::function<bool()>& = {}) override {
        return refuse ? "no port here" : bench.Claim(base);
    }
    void Release() override { bench.Release(); }
    void PortOut(uint16_t port, uint16_t value) override { bench.PortOut(port, value); }
    uint16_t PortIn(uint16_t port) override { return bench.PortIn(port); }
};

TEST(CommandFrame, EveryCommandRestsTheBoardFirstAlsoAfterAStartUpWithoutThePort) {
    TempFolder folder;
    shell::CorvinaState state;
    FakeMainView view;
    sim::Bench bench;
    LateBench port(bench);
    // The bench serves as the timer's clock as well as behind the port.
    io::Timer timer(port, bench);
    io::Board board(port, timer);
    TestDevice device;
    device.Bind(state, view);
    shell::CorvinaMain logic(state, view, {port, timer, board, &device}, shell::SettingsLocation("P.set", {folder.path()}));
    logic.FormCreate();
    // The calls stay empty because start-up could not claim the port.
    EXPECT_TRUE(device.calls.empty()) << "the start-up could not reach the board";
    port.refuse = false;
    logic.cmdReadClick();
    EXPECT_EQ(device.calls, (std::vector<std::string>{"BoardIdle", "Read"}));
    device.calls.clear();
    logic.cmdReadClick();
    // The second Read rests the board again, so the rest is part of every command and not only a
    // catch-up after the failed start-up.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"BoardIdle", "Read"})) << "every command rests it first";
}

// Every handler is fired from inside a running Write, and none may take effect. DeviceType,
// ProgramBits, PortBase, the file name and the buffer keep their values, no dialog or window
// opens, and the window is not closed. The nested Read and Test Board add no device calls.
TEST(CommandFrame, WhileACommandRunsEveryHandlerIsRefused) {
    CorvinaFrame c;
    c.view.chosenFile = "/w/other.hex";
    c.state.HexFileName = "/w/a.hex";
    const shell::Buffer before = c.state.DataBuffer;
    c.device.during = [&] {
        // What a timer or a queued call could start while the labels keep the window alive.
        c.view.items[Ctl::cboType] = 6;
        c.logic.cboTypeChange();
        c.view.checked[Ctl::chkLB1] = true;
        c.logic.chkLB1Click();
        c.logic.mnuPortLpt2Click();
        c.logic.mnuPortTestBoardClick();
        c.logic.cmdReadClick();
        c.logic.cmdSignatureClick();
        c.logic.mnuFileOpenClick();
        c.logic.mnuFileSaveClick();
        c.logic.cmdReloadFileClick();
        c.logic.mnuEditClearClick();
        c.logic.mnuEditEditClick();
        c.logic.mnuEditFillClick();
        c.logic.mnuHelpAboutClick();
        c.logic.mnuFileExitClick();
    };
    c.logic.cmdWriteClick();
    EXPECT_EQ(c.device.calls, (std::vector<std::string>{"BoardIdle", "Write"}));
    // A single box, so the refused handlers showed nothing of their own.
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Programming/Verify OK", "WRITE", Box::Information}}));
    EXPECT_EQ(c.state.DeviceType, 0);
    EXPECT_EQ(c.state.ProgramBits, 0);
    EXPECT_EQ(c.state.PortBase, 0x378);
    EXPECT_EQ(c.state.HexFileName, "/w/a.hex");
    EXPECT_EQ(c.state.DataBuffer, before);
    EXPECT_TRUE(c.view.dialogFolders.empty());
    EXPECT_TRUE(c.view.shown.empty());
    EXPECT_FALSE(c.view.closed);
    c.logic.mnuPortLpt2Click();
    EXPECT_EQ(c.state.PortBase, 0x278) << "after the command the handlers work again";
}

// Corvina on the bench with an 89C52 in the socket and a program in the buffer.
struct CorvinaWriting {
    // The program is declared first because the device's constructor takes the program's state and
    // board. The program is handed the device's address before the device is built.
    Corvina program{false, &device};
    shell::CorvinaDevice device{program.state, program.board.board};
    std::unique_ptr<sim::FlashChip> chip = sim::FlashChip::Make("89C52");
    FakeMainView& view = program.view;
    shell::CorvinaMain& logic = program.logic;
    CorvinaWriting() {
        program.board.bench.Insert(chip.get());
        logic.FormCreate();
        view.items[Ctl::cboType] = 1;
        logic.cboTypeChange();
        // Fills all 0x2000 bytes with (a*7+3)&0xFF. For example, address 0 holds 03, address 1
        // holds 0A, and address 0x25 holds 262&0xFF, which is 06.
        for (uint32_t a = 0; a < 0x2000; ++a) program.state.DataBuffer[a] = static_cast<uint16_t>((a * 7 + 3) & 0xFF);
    }
    // What the user (or a signal) does when the progress first shows `at`.
    void When(const std::string& at, std::function<void()> act) {
        // Fires `act` only on the first progress text equal to `at`. onText is cleared before
        // `act` runs, so progress shown by `act` itself cannot fire it again.
        view.onText = [this, at, act](Ctl ctl, const std::string& text) {
            if (ctl != Ctl::stxAdres || text != at) return;
            // A copy is needed because assigning nullptr to onText destroys this closure together
            // with its captured `act`.
            const std::function<void()> once = act;
            view.onText = nullptr;  // this lambda is gone from here on
            once();
        };
    }
    // True only if every byte below `end` holds the buffer's pattern and every byte from `end` to
    // 0x1FFF still reads 0xFF.
    bool ChipWrittenUpTo(uint32_t end) const {
        for (uint32_t a = 0; a < 0x2000; ++a)
            if (chip->State().memory[a] != (a < end ? ((a * 7 + 3) & 0xFF) : 0xFF)) return false;
        return true;
    }
};

// Esc or the close box during a command asks first; Yes stops it at the next
// byte with the board at rest and says what the chip is left as, No lets it run on.
TEST(CommandFrame, StoppingACommandAsksAndYesStopsItAtTheNextByte) {
    // For both answers the supply must end off, the chip must record no violations, and the window
    // must end at rest. After that, AskToStop has nothing to ask.
    for (const bool yes : {true, false}) {
        CorvinaWriting c;
        c.When("0FFF", [&] {  // before the byte at 0F00 is programmed
            c.view.answers = {yes ? Answer::Yes : Answer::No};
            EXPECT_EQ(c.logic.AskToStop(), yes);
        });
        c.logic.cmdWriteClick();
        const ShownBox question{"Stop the command? The chip will be left partly written.", "WRITE", Box::Question};
        const ShownBox outcome = yes ? ShownBox{"Stopped at 0F01: the chip is partly written.", "WRITE", Box::Warning}
                                     : ShownBox{"Programming/Verify OK", "WRITE", Box::Information};
        EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{question, outcome}));
        // With 0x0F01, bytes 0000 to 0F00 must hold the pattern: the byte at 0F00 is finished
        // before the stop takes hold.
        EXPECT_TRUE(c.ChipWrittenUpTo(yes ? 0x0F01 : 0x2000));
        EXPECT_EQ(c.chip->Violations(), std::vector<std::string>{});
        EXPECT_FALSE(c.program.board.bench.Lines().SupplyOn());
        ExpectAtRest(c.view, "after the command");
        EXPECT_FALSE(c.logic.AskToStop()) << "nothing runs: nothing to ask";
    }
    // A command that only reads asks without the warning, and the next command runs whole.
    CorvinaWriting c;
    // Progress 00FF is the first block, so the blank check stops and reports 0000. The second
    // blank check finishing shows that the stop does not carry over to the next command.
    c.When("00FF", [&] {
        c.view.answers = {Answer::Yes};
        c.logic.AskToStop();
    });
    c.logic.cmdBlankChkClick();
    c.logic.cmdBlankChkClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Stop the command?", "BLANK CHECK", Box::Question},
                                                    {"Stopped at 0000: the blank check did not finish; the chip is "
                                                     "as it was.",
                                                     "BLANK CHECK", Box::Warning},
                                                    {"Blank Check O.K", "BLANK CHECK", Box::Information}}));
}

// A signal (logout, kill) stops the command at the next byte without a
// question and without a box: the program is ending.
TEST(CommandFrame, ASignalStopsTheCommandWithoutAQuestion) {
    // A SIGTERM at progress 03FF leaves bytes 0000 to 0300 written. The outcome goes only to
    // ResultText, and the programming-voltage bit of the control port is left set.
    CorvinaWriting c;
    c.When("03FF", [&] { c.logic.Stop().Request(SIGTERM); });
    c.logic.cmdWriteClick();
    EXPECT_TRUE(c.view.boxes.empty());
    EXPECT_TRUE(c.ChipWrittenUpTo(0x0301));
    EXPECT_EQ(c.program.state.ResultText, "Stopped at 0301: the chip is partly written.");
    EXPECT_FALSE(c.program.board.bench.Lines().SupplyOn());
    EXPECT_TRUE(c.program.board.bench.Lines().controlPort & 0x02) << "programming voltage off";
    c.logic.cmdReadClick();
    EXPECT_TRUE(c.view.boxes.empty()) << "nothing more starts once a signal has come";
}

// A buffer that holds more than the chip takes: Write and Verify ask first,
// and run only on Yes. Data within the chip, or none beyond it, asks nothing.
TEST(CommandFrame, WriteAndVerifyAskBeforeLeavingOutDataBeyondTheChip) {
    // The default frame's 89C51 ends at 0FFF, while the buffer also holds a byte at 17FF. On No
    // the device sees no call at all, not even the rest, so the question comes before the board is
    // touched.
    struct Case {
        void (shell::CorvinaMain::*click)();
        const char* entry;
        const char* title;
        const char* question;
    };
    const Case cases[] = {
        {&shell::CorvinaMain::cmdWriteClick, "Write", "WRITE",
         "The buffer holds data up to 17FF, beyond the 89C51's 0FFF; only 0000-0FFF would be written. Write anyway?"},
        {&shell::CorvinaMain::cmdVerifyClick, "Verify", "VERIFY",
         "The buffer holds data up to 17FF, beyond the 89C51's 0FFF; only 0000-0FFF would be checked. Verify anyway?"},
    };
    for (const Case& c : cases) {
        for (const bool yes : {false, true}) {
            CorvinaFrame f;  // an 89C51, 0000-0FFF
            f.state.DataBuffer[0x0010] = 0x12;
            f.state.DataBuffer[0x17FF] = 0x34;
            f.view.answers = {yes ? Answer::Yes : Answer::No};
            (f.logic.*c.click)();
            ASSERT_FALSE(f.view.boxes.empty());
            EXPECT_EQ(f.view.boxes[0], (ShownBox{c.question, c.title, Box::WarningYesNo}));
            EXPECT_EQ(f.device.calls, yes ? (std::vector<std::string>{"BoardIdle", c.entry}) : std::vector<std::string>{})
                << c.entry << (yes ? " after Yes" : " after No");
        }
        CorvinaFrame within;
        within.state.DataBuffer[0x0FFF] = 0x12;
        (within.logic.*c.click)();
        // A byte at 0FFF, the chip's last address, is still within the chip, so no question is
        // asked.
        EXPECT_EQ(within.view.boxes.size(), 1u) << "only the outcome: nothing lies beyond the chip";
    }
}

// A device whose pass reports 16 blocks, each a second of the bench's time.
struct PacedDevice : shell::DeviceLayer {
    // Each pass waits one bench second per block and then reports the block's last address. With
    // `first` at 0 these run from 00FF to 0FFF. `bench` must be set before any pass.
    sim::Bench* bench = nullptr;
    uint16_t first = 0;
    std::string Pass(device::ProgressSink& progress) {
        for (uint16_t block = 0; block < 16; ++block) {
            bench->WaitUntil(bench->Now() + 1'000'000'000);
            progress.ShowProgress(static_cast<uint16_t>(first + block * 256 + 0xFF));
        }
        return "OK";
    }
    std::string BlankCheckDevice(device::ProgressSink& p) override { return Pass(p); }
    std::string ReadDevice(device::ProgressSink& p) override { return Pass(p); }
    std::string WriteDevice(device::ProgressSink& p) override { return Pass(p); }
    std::string VerifyDevice(device::ProgressSink& p) override { return Pass(p); }
    void BoardIdle() override {}
};

// While a command runs the window shows how far its pass has come, the time
// since the command began and the time the pass still needs; on the bench
// these are its estimate of a board's, and the command's end says what a
// board would have taken. Quillon's Write and Verify count the address window.
TEST(CommandFrame, TheProgressShowsThePercentageAndTheTimes) {
    // For example, after block 1 of 16 the text shows 6 % (1/16 is 6.25 %), 1 s gone and 15 s to
    // go. The last report shows 100 % and drops the time to go. The fourth constructor argument
    // selects the bench's estimate, which adds the suffix and the closing line of 16.0 s.
    for (const bool bench : {false, true}) {
        PacedDevice device;
        Corvina p(false, &device, {}, bench);
        device.bench = &p.board.bench;
        p.logic.FormCreate();
        std::vector<std::string> times;
        p.view.onText = [&](Ctl ctl, const std::string& text) {
            // Empty texts are skipped, so `times` holds only the 16 progress reports.
            if (ctl == Ctl::stxTime && !text.empty()) times.push_back(text);
        };
        p.logic.cmdBlankChkClick();  // the 89C51's 4 KB: 16 blocks
        const std::string marked = bench ? "   (a board's time, as the bench estimates it)" : "";
        ASSERT_EQ(times.size(), 16u);
        EXPECT_EQ(times[0], "6 %   0:01 gone   0:15 to go" + marked);
        EXPECT_EQ(times[7], "50 %   0:08 gone   0:08 to go" + marked);
        EXPECT_EQ(times[15], "100 %   0:16 gone" + marked);
        ASSERT_EQ(p.view.boxes.size(), 1u);
        EXPECT_EQ(p.view.boxes[0].text,
                  bench ? "Blank Check O.K\n\nOn a board this takes about 16.0 s, as the bench estimates it at 1 µs per "
                          "port access."
                        : "Blank Check O.K");
        EXPECT_FALSE(p.view.Visible(Ctl::stxTime)) << "gone with the command";
    }

    PacedDevice device;
    // The window BufferStart..BufferEnd spans 0x1000 bytes and is mapped from DeviceStart 0x1000.
    // The pass reports from 0x10FF to 0x1FFF, so its last report, 0x1000+15*256+0xFF, is the
    // window's end, which shows 100 %.
    Quillon q(false, &device);
    device.bench = &q.board.bench;
    q.logic.FormCreate();
    q.state.BufferStart = 0x100;
    q.state.BufferEnd = 0x10FF;  // 4 KB of the buffer
    q.state.DeviceStart = 0x1000;
    device.first = 0x1000;
    std::string last;
    q.view.onText = [&](Ctl ctl, const std::string& text) {
        if (ctl == Ctl::stxTime) last = text;
    };
    q.logic.cmdVerifyClick();
    EXPECT_EQ(last, "100 %   0:16 gone") << "the window's 4 KB, not the 28C64's 8";
}

}  // namespace
}  // namespace test
