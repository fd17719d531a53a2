// SPDX-License-Identifier: GPL-3.0-or-later
// The frame every device command runs in.
#include <exception>

#include "device/BoardSelfTest.h"
#include "device/HexText.h"
#include "device/LineTest.h"
#include "device/Outcome.h"
#include "shell/MainLogic.h"

namespace shell {

// A null activity means the command runs with no busy frame. displayed_ records that the frame
// went up, so HideBusy undoes only what was shown. The time text is emptied so a previous
// command's times don't show.
void MainLogic::ShowBusy(const char* activity) {
    if (!activity) return;  // no frame
    displayed_ = true;
    view_.SetBusyCursor(true);
    view_.SetVisible(Ctl::stsBar, false);
    view_.SetVisible(Ctl::stxCmd, true);
    view_.SetVisible(Ctl::stxAdres, true);
    view_.SetText(Ctl::stxTime, "");
    view_.SetVisible(Ctl::stxTime, true);
    ShowActivityNow(activity);
}

void MainLogic::HideBusy() {
    if (!displayed_) return;
    displayed_ = false;
    view_.SetVisible(Ctl::stsBar, true);
    view_.SetVisible(Ctl::stxCmd, false);
    view_.SetVisible(Ctl::stxAdres, false);
    view_.SetVisible(Ctl::stxTime, false);
    view_.SetBusyCursor(false);
}

// Refuses with nothing done when Refused() or when no device is set. result_, refused_ and error_
// are emptied so CommandEnded judges only this run. running_ lets AskToStop name the command.
// Controls stay held until CommandEnded.
void MainLogic::RunCommand(const Command& command) {
    if (Refused() || !hardware_.device) return;
    busy_ = true;
    running_ = command;
    result_.clear();
    refused_.clear();
    error_.clear();
    // Only Write and Verify take their span from the address window.
    const bool windowed = command.entry == &DeviceLayer::WriteDevice || command.entry == &DeviceLayer::VerifyDevice;
    const Span span = CommandSpan(windowed);
    commandStart_ = hardware_.timer.Now();
    progress_.Start(commandStart_, span.first, span.count);
    view_.HoldControls(true);
    // The first callable runs off the view thread. The second, CommandEnded, runs once the first
    // has finished.
    view_.RunOffThread(
        [this, command] {
            try {
                // Without the port nothing is touched: not the board, the buffer or the file name.
                refused_ = session_.Run(state_.PortBase, [&] {
                    // This runs off the view thread, so the busy frame is posted back to it. It
                    // goes up only once the session has started its body.
                    view_.OnViewThread([this, activity = command.activity] { ShowBusy(activity); });
                    result_ = (hardware_.device->*command.entry)(*this);
                });
            } catch (const std::exception& error) {
                error_ = error.what();  // the board is at rest: the session saw to it
            }
        },
        [this, command] { CommandEnded(command); });
}

// While the stop question is open, the ending is deferred into endPending_ and the box is
// dismissed. AskToStop then runs it once MessageBox returns.
void MainLogic::CommandEnded(const Command& command) {
    if (asking_) {  // the answer no longer matters: the box closes, then the outcome shows
        endPending_ = [this, command] { CommandEnded(command); };
        view_.DismissQuestion();
        return;
    }
    HideBusy();
    view_.HoldControls(false);
    busy_ = false;
    running_.reset();
    if (refused_.empty() && error_.empty()) state_.ResultText = result_;  // this entry's, never an earlier command's
    // Read before Clear, which would forget it.
    const bool stopped = stop_.Requested();
    if (stop_.Signal()) return;  // the program is ending; nobody is there to read a box
    stop_.Clear();
    // An exception outranks a refusal, and a refusal outranks the command's own result. A refusal
    // after a stop is only a warning.
    if (!error_.empty()) {
        view_.MessageBox(Told(error_), command.title, Box::Error);
        return;
    }
    if (!refused_.empty()) {
        view_.MessageBox(refused_, command.title, stopped ? Box::Warning : Box::Error);
        return;
    }
    const std::string& result = result_;
    const bool ok = result == device::kResultOk;
    // A read whose bytes are in doubt has read them all the same: the user sees them.
    const bool read = command.outcome == Outcome::Read && (ok || hardware_.device->ReadInDoubt(result));
    if (stopped && !ok && !read) {  // where it stopped and what the chip is left as
        view_.MessageBox(Told(result), command.title, Box::Warning);
        return;
    }
    switch (command.outcome) {
        case Outcome::Read:
            if (!read) {  // nothing was read: the buffer still stands for its file
                view_.MessageBox(Told(result), command.title, Box::Warning);
                break;
            }
            // The buffer now holds what was read, so it no longer stands for a file: the name is
            // cleared, and the grid and checksum are redrawn.
            RememberFolder();
            state_.HexFileName.clear();
            RefreshFileLabel();
            RefreshGrid();
            ShowChecksum();
            if (ok)
                view_.MessageBox(Told("Data Reading Complete"), command.title, Box::Information);
            else
                view_.MessageBox(Told(result), command.title, Box::Warning);
            break;
        case Outcome::Report: view_.MessageBox(Told(result), command.title, Box::Information); break;
        case Outcome::Checked:
        case Outcome::Written:
            // Written gets its success text from WriteSuccessText, and Checked gets the command's
            // own text. On failure the box kind comes from the command.
            if (!ok)
                view_.MessageBox(Told(result), command.title, command.failure);
            else
                view_.MessageBox(Told(command.outcome == Outcome::Written ? WriteSuccessText() : command.success),
                                 command.title, Box::Information);
            break;
    }
}

// Returns whether a stop is requested. No question is asked when nothing runs through RunCommand,
// so the board and line tests never ask. It is also not asked when a box is already open or a stop
// is already requested. MessageBox blocks, and the command may end meanwhile; then the deferred
// ending runs here and false is returned. Only Yes while still busy requests the stop.
bool MainLogic::AskToStop() {
    if (!busy_ || !running_ || asking_ || stop_.Requested()) return stop_.Requested();
    asking_ = true;
    const Command& command = *running_;
    const Answer answer = view_.MessageBox(
        command.changesChip ? "Stop the command? The chip will be left partly written." : "Stop the command?",
        command.title, Box::Question);
    asking_ = false;
    if (endPending_) {  // it ended meanwhile: nothing left to stop
        // Taken out and emptied before the call, because a moved-from std::function is left
        // unspecified.
        const auto ended = std::move(endPending_);
        endPending_ = nullptr;
        ended();
        return false;
    }
    if (answer == Answer::Yes && busy_) stop_.Request();
    return stop_.Requested();
}

// Times are worked out on the calling thread and only the finished texts are posted. On the bench
// a note says they are estimated board time.
void MainLogic::ShowProgress(uint16_t progressAddress) {
    std::string times = progress_.At(progressAddress, hardware_.timer.Now());
    if (hardware_.bench) times += "   (a board's time, as the bench estimates it)";
    view_.OnViewThread([this, address = device::Hex4(progressAddress), times = std::move(times)] {
        view_.SetText(Ctl::stxAdres, address);
        view_.SetText(Ctl::stxTime, times);
    });
}

// NewPass restarts the pass timing before the new word shows.
void MainLogic::ShowActivity(std::string_view word) {
    progress_.NewPass(hardware_.timer.Now());
    view_.OnViewThread([this, text = std::string(word)] { ShowActivityNow(text); });
}

// Only on the bench is the board time since commandStart_ appended to a message.
std::string MainLogic::Told(const std::string& text) const {
    if (!hardware_.bench) return text;
    return text + "\n\n" + BoardTimeText(hardware_.timer.Now() - commandStart_, hardware_.port.AccessNanoseconds());
}

void MainLogic::ShowActivityNow(std::string_view word) {
    view_.SetText(Ctl::stxCmd, "");
    view_.SetText(Ctl::stxCmd, std::string(word));
}

void MainLogic::cmdBlankChkClick() {
    RunCommand({"Blank Checking", "BLANK CHECK", &DeviceLayer::BlankCheckDevice, Outcome::Checked, "Blank Check O.K"});
}

void MainLogic::cmdReadClick() { RunCommand({"Reading", "READ", &DeviceLayer::ReadDevice, Outcome::Read}); }

// True means go ahead. Without a whole device name or size there is nothing to compare. Erased
// entries are skipped back from the buffer's end down to DeviceSize. For example, with DeviceSize
// 2000 and data at 2400, last is 2401, and the question says data goes up to 2400, beyond 1FFF.
bool MainLogic::LeavesNothingOut(const char* verb, const char* command, const char* title) {
    const std::string chip = WholeDeviceName();
    if (chip.empty() || state_.DeviceSize == 0) return true;
    size_t last = state_.DataBuffer.size();
    while (last > state_.DeviceSize && state_.DataBuffer[last - 1] == kErasedEntry) --last;
    if (last <= state_.DeviceSize) return true;
    const std::string end = device::Hex4(state_.DeviceSize - 1u);
    return view_.MessageBox("The buffer holds data up to " + device::Hex4(static_cast<unsigned>(last - 1)) +
                                ", beyond the " + chip + "'s " + end + "; only 0000-" + end + " would be " + verb +
                                ". " + command + " anyway?",
                            title, Box::WarningYesNo) == Answer::Yes;
}

void MainLogic::cmdWriteClick() {
    // Refused and the device are checked before the question, so it is never asked for a command
    // that would be refused.
    if (Refused() || !hardware_.device || !LeavesNothingOut("written", "Write", "WRITE")) return;
    RunCommand({"Programming", "WRITE", &DeviceLayer::WriteDevice, Outcome::Written, "", Box::Error, true});
}

void MainLogic::cmdVerifyClick() {
    if (Refused() || !hardware_.device || !LeavesNothingOut("checked", "Verify", "VERIFY")) return;
    RunCommand({"Verifying", "VERIFY", &DeviceLayer::VerifyDevice, Outcome::Checked, "Verify OK"});
}

// Bypasses RunCommand: running_ stays empty, the frame shows at once, and the outcome is report_,
// not result_.
void MainLogic::mnuPortTestBoardClick() {
    if (Refused() || !hardware_.device) return;
    busy_ = true;
    view_.HoldControls(true);
    ShowBusy("Testing Board");
    view_.RunOffThread(
        [this] {
            report_ = device::RunBoardSelfTest(session_, hardware_.board, state_.PortBase,
                                               [this] { hardware_.device->BoardIdle(); });
        },
        [this] { BoardTestEnded(); });
}

void MainLogic::BoardTestEnded() {
    if (asking_) {
        endPending_ = [this] { BoardTestEnded(); };
        view_.DismissQuestion();
        return;
    }
    HideBusy();
    view_.HoldControls(false);
    busy_ = false;
    if (stop_.Signal()) return;  // the program is ending
    stop_.Clear();
    view_.MessageBox(report_.text, "TEST BOARD", report_.Passed() ? Box::Information : Box::Error);
}

// A device with no socket walk runs no test. No busy frame is shown; the line screen takes its
// place through Show.
void MainLogic::mnuPortTestLinesClick() {
    if (Refused() || !hardware_.device) return;
    const device::SocketWalk* walk = hardware_.device->LinesOfSocket();
    if (!walk) return;
    busy_ = true;
    view_.HoldControls(true);
    // Presses left over from the previous test are cleared, so they cannot answer this one.
    lineAnswers_.Clear();  // the last test's late presses
    view_.RunOffThread(
        [this, walk] {
            lineReport_ = device::RunLineTest(session_, hardware_.board, state_.PortBase,
                                              [this] { hardware_.device->BoardIdle(); }, *walk, lineAnswers_, *this);
        },
        [this] { LineTestEnded(); });
}

// The screen is copied into the posted call, so the worker's copy may change afterwards.
void MainLogic::Show(const device::LineScreen& screen) {
    view_.OnViewThread([this, screen] { view_.ShowLineScreen(screen); });
}

// Only the line screen is closed; HideBusy would do nothing, since no busy frame was shown.
void MainLogic::LineTestEnded() {
    if (asking_) {
        endPending_ = [this] { LineTestEnded(); };
        view_.DismissQuestion();
        return;
    }
    view_.CloseLineScreen();
    view_.HoldControls(false);
    busy_ = false;
    if (stop_.Signal()) return;  // the program is ending
    stop_.Clear();
    using End = device::LineTestReport::End;
    const End end = lineReport_.end;
    // A full walk is information, no port is an error, and any other end is a warning.
    view_.MessageBox(lineReport_.text, "TEST SOCKET LINES",
                     end == End::Walked ? Box::Information : end == End::NoPort ? Box::Error : Box::Warning);
}

// The device's board start-up runs before the session is prepared on the port base.
void MainLogic::PrepareBoard() {
    if (hardware_.device) hardware_.device->StartUpBoard();
    session_.Prepare(state_.PortBase);
}

}  // namespace shell
