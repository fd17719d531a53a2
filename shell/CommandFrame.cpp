// SPDX-License-Identifier: GPL-3.0-or-later
// The frame every device command runs in.
#include "device/BoardSelfTest.h"
#include "device/HexText.h"
#include "device/Outcome.h"
#include "shell/MainLogic.h"

namespace shell {
namespace {

// The busy display, and the display put back however the command ends.
class BusyDisplay {
public:
    BusyDisplay(MainView& view, bool framed, bool& busy) : view_(view), framed_(framed), busy_(busy) {
        busy_ = true;
        if (!framed_) return;
        view_.SetBusyCursor(true);
        view_.SetVisible(Ctl::stsBar, false);
        view_.SetVisible(Ctl::stxCmd, true);
        view_.SetVisible(Ctl::stxAdres, true);
    }
    ~BusyDisplay() {
        busy_ = false;
        if (!framed_) return;
        view_.SetVisible(Ctl::stsBar, true);
        view_.SetVisible(Ctl::stxCmd, false);
        view_.SetVisible(Ctl::stxAdres, false);
        view_.SetBusyCursor(false);
    }
    BusyDisplay(const BusyDisplay&) = delete;
    BusyDisplay& operator=(const BusyDisplay&) = delete;

private:
    MainView& view_;
    bool framed_;
    bool& busy_;
};

}  // namespace

void MainLogic::RunCommand(const Command& command) {
    if (Refused() || !hardware_.device) return;
    std::string result;
    running_ = &command;
    // Without the port nothing is touched: not the board, the buffer or the file name.
    const std::string refused = session_.Run(state_.PortBase, [&] {
        BusyDisplay display(view_, command.activity != nullptr, busy_);
        if (command.activity) ShowActivity(command.activity);
        result = (hardware_.device->*command.entry)(*this);
    });
    running_ = nullptr;
    if (refused.empty()) state_.ResultText = result;  // what this entry said, never an earlier command's
    const bool stopped = stop_.Requested();
    if (stop_.Signal()) return;  // the program is ending; nobody is there to read a box
    stop_.Clear();
    if (!refused.empty()) {
        view_.MessageBox(refused, command.title, stopped ? Box::Warning : Box::Error);
        return;
    }
    const bool ok = result == device::kResultOk;
    if (stopped && !ok) {  // where it stopped and what the chip is left as
        view_.MessageBox(result, command.title, Box::Warning);
        return;
    }
    switch (command.outcome) {
        case Outcome::Read:
            if (!ok) {  // nothing was read: the buffer still stands for its file
                view_.MessageBox(result, command.title, Box::Warning);
                break;
            }
            RememberFolder();
            state_.HexFileName.clear();
            RefreshFileLabel();
            RefreshGrid();
            ShowChecksum();
            view_.MessageBox("Data Reading Complete", command.title, Box::Information);
            break;
        case Outcome::Report: view_.MessageBox(result, command.title, Box::Information); break;
        case Outcome::Checked:
        case Outcome::Written:
            if (!ok)
                view_.MessageBox(result, command.title, command.failure);
            else
                view_.MessageBox(command.outcome == Outcome::Written ? WriteSuccessText() : command.success,
                                 command.title, Box::Information);
            break;
    }
}

bool MainLogic::AskToStop() {
    if (!busy_ || !running_ || asking_ || stop_.Requested()) return stop_.Requested();
    asking_ = true;
    const Command& command = *running_;
    const Answer answer = view_.MessageBox(
        command.changesChip ? "Stop the command? The chip will be left partly written." : "Stop the command?",
        command.title, Box::Question);
    asking_ = false;
    if (answer == Answer::Yes && busy_) stop_.Request();
    return stop_.Requested();
}

void MainLogic::ShowProgress(uint16_t progressAddress) { view_.SetText(Ctl::stxAdres, device::Hex4(progressAddress)); }

void MainLogic::ShowActivity(std::string_view word) {
    view_.SetText(Ctl::stxCmd, "");
    view_.SetText(Ctl::stxCmd, std::string(word));
}

void MainLogic::cmdBlankChkClick() {
    RunCommand({"Blank Checking", "BLANK CHECK", &DeviceLayer::BlankCheckDevice, Outcome::Checked, "Blank Check O.K"});
}

void MainLogic::cmdReadClick() { RunCommand({"Reading", "READ", &DeviceLayer::ReadDevice, Outcome::Read}); }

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
    if (Refused() || !hardware_.device || !LeavesNothingOut("written", "Write", "WRITE")) return;
    RunCommand({"Programming", "WRITE", &DeviceLayer::WriteDevice, Outcome::Written, "", Box::Error, true});
}

void MainLogic::cmdVerifyClick() {
    if (Refused() || !hardware_.device || !LeavesNothingOut("checked", "Verify", "VERIFY")) return;
    RunCommand({"Verifying", "VERIFY", &DeviceLayer::VerifyDevice, Outcome::Checked, "Verify OK"});
}

void MainLogic::mnuPortTestBoardClick() {
    if (Refused() || !hardware_.device) return;
    device::BoardReport report;
    {
        BusyDisplay display(view_, true, busy_);
        ShowActivity("Testing Board");
        report = device::RunBoardSelfTest(session_, hardware_.board, state_.PortBase,
                                          [this] { hardware_.device->BoardIdle(); });
    }
    if (stop_.Signal()) return;  // the program is ending
    view_.MessageBox(report.text, "TEST BOARD", report.Passed() ? Box::Information : Box::Error);
}

void MainLogic::PrepareBoard() {
    if (hardware_.device) hardware_.device->StartUpBoard();
    session_.Prepare(state_.PortBase);
}

}  // namespace shell
