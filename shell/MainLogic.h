// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's logic shared by both programs: the refresh routines every
// command uses, the grid, the file commands, Clear, Edit and Fill, the port
// menu, the settings, the device-command frame and closing. Each program
// derives its own with the device list and the settings of its chips.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/BoardSelfTest.h"
#include "device/LineTest.h"
#include "device/PortSession.h"
#include "device/Progress.h"
#include "device/Stop.h"
#include "shell/AppState.h"
#include "shell/BufferDialogs.h"
#include "shell/DeviceLayer.h"
#include "shell/MainView.h"
#include "shell/ProgressText.h"
#include "shell/Settings.h"

namespace shell {

inline constexpr int kGridColumns = 17;
inline constexpr int kGridRows = 2049;
inline constexpr int kGridVisibleRows = 8;
inline constexpr int kGridEntriesPerRow = 16;

// The two file dialogs. Both offer every format, Intel HEX first (with the
// .ihx files of SDCC, the usual 8051 compiler), each with its default
// extension: a name saved without one gets the chosen filter's.
inline constexpr const char* kOpenDialogTitle = "Open Hex File";
inline constexpr const char* kSaveDialogTitle = "Save Hex File";
inline constexpr const char* kHexDefaultExt = "hex";
inline constexpr const char* kImageFilter =
    "Hex File (*.hex)|*.hex|SDCC Hex File (*.ihx)|*.ihx|"
    "S-Record File (*.s19 *.s28 *.s37 *.srec *.mot)|*.s19;*.s28;*.s37;*.srec;*.mot|Raw Image (*.bin)|*.bin|"
    "All Files (*.*)|*.*";

class MainLogic : private device::ProgressSink, private device::LineView {
public:
    MainLogic(AppState& state, MainView& view, Hardware hardware, SettingsLocation settings)
        : state_(state), view_(view), hardware_(hardware), settings_(std::move(settings)),
          session_(hardware.port, hardware.board, [this] {
              if (hardware_.device) hardware_.device->RestAtStart();
          }) {
        session_.StopOn(&stop_);
    }
    virtual ~MainLogic() = default;
    MainLogic(const MainLogic&) = delete;
    MainLogic& operator=(const MainLogic&) = delete;

    // Window events. While a device command runs, every handler is refused:
    // the labels' keep-alive must not start anything in the middle of it.
    void FormCreate();
    void FormClose() { SaveSettings(); }
    void mnuFileExitClick();
    void mnuFileOpenClick();
    // A file named on the command line, opened once the window shows, as Open
    // would open it, messages and all.
    void OpenAtStart(const std::string& path);
    void cmdOpenFileClick() { mnuFileOpenClick(); }
    void sbtOpenFileClick() { mnuFileOpenClick(); }
    void mnuFileSaveClick();
    void cmdSaveFileClick() { mnuFileSaveClick(); }
    void sbtSaveFileClick() { mnuFileSaveClick(); }
    void cmdReloadFileClick();
    void mnuEditEditClick();
    void mnuEditFillClick();
    void cmdBlankChkClick();
    void cmdReadClick();
    void cmdWriteClick();
    void cmdVerifyClick();
    void strGridTopLeftChanged();
    void mnuEditClearClick();
    void mnuPortLpt1Click() { SelectPort(0); }
    void mnuPortLpt2Click() { SelectPort(1); }
    void mnuPortLpt3Click() { SelectPort(2); }
    // A port card's item, in the order of Hardware::cards.
    void mnuPortCardClick(size_t index);
    // The board self-test on the selected port; its report in a box.
    void mnuPortTestBoardClick();
    // The socket line test on the selected port, over the socket of the
    // selected device: its dialog shows each step, its buttons answer through
    // LineTestAnswer, from the window's thread; its report in a box.
    void mnuPortTestLinesClick();
    void LineTestAnswer(device::LineAnswer answer) { lineAnswers_.Put(answer); }
    void mnuHelpAboutClick();
    void sbtAboutClick() { mnuHelpAboutClick(); }
    virtual void cboTypeChange() = 0;

    // A device command is running: the window must not close under it.
    bool Busy() const { return busy_; }
    // Esc or the close box while a command runs: asks whether to stop it and,
    // on Yes, stops it at the next byte or step. The command runs on while the
    // question is open. True when the command is stopping.
    bool AskToStop();
    // What a signal handler sets to stop the running command (kill, a logout,
    // Ctrl-C on the terminal): at the next byte, without a question, and with
    // no report, as the program is ending.
    device::StopRequest& Stop() { return stop_; }
    bool HasDevice() const { return hardware_.device != nullptr; }

    // Shared refresh routines.
    void RefreshFileLabel();
    void RememberFolder();
    void RefreshPortMenu();
    void SetUpGridHeaders();
    void RefreshGrid();
    uint16_t BufferChecksum() const;
    void ShowChecksum();

    void LoadSettings();
    void SaveSettings();

    // The dialogs' logic; their windows attach to it.
    EditBufferDialog& EditDialog() { return editDialog_; }
    FillBufferDialog& FillDialog() { return fillDialog_; }

protected:
    // The program's defaults before anything is shown.
    virtual void StartUp() = 0;
    // Brings every control in line with the state after start-up.
    virtual void InitialRefresh() = 0;

    // The settings byte of the program's own, and the device types it knows.
    virtual uint8_t SecondSetting() const = 0;
    virtual void TakeSecondSetting(uint8_t value) = 0;
    virtual uint16_t DeviceTypeCount() const = 0;
    // The program's name, as an S-record file's header gives it.
    virtual std::string_view ProgramName() const = 0;
    // What a good Write says.
    virtual std::string WriteSuccessText() const { return "Programming/Verify OK"; }
    // The selected chip's name, for a program whose Write and Verify take the
    // buffer from 0000 to the chip's end; empty for one whose address window
    // says which part of the buffer they take.
    virtual std::string WholeDeviceName() const { return {}; }
    // The device addresses a command's passes cover, first and count: the
    // whole device, or for Write and Verify (`windowed`) the address window.
    struct Span {
        uint32_t first, count;
    };
    virtual Span CommandSpan(bool windowed) const {
        (void)windowed;
        return {0, state_.DeviceSize};
    }

    // The start-up board values, then the timer prepared and the board put
    // at rest where the port can be had (otherwise the first command does it).
    void PrepareBoard();

    // One device command in its frame: the controls held, the entry run off
    // the window's thread with the busy display once the port is had, the
    // display restored and the board at rest on every way out, then the outcome.
    enum class Outcome {
        Checked,  // "OK" gives the success text, anything else is shown in the failure box
        Written,  // the same, with the success text chosen after the entry has run
        Read,     // the buffer now holds the chip; the read always completes
        Report,   // the result text is the report (Signature)
    };
    struct Command {
        const char* activity;  // nullptr: no frame (Signature)
        const char* title;
        std::string (DeviceLayer::*entry)(device::ProgressSink&);
        Outcome outcome;
        const char* success = "";
        Box failure = Box::Warning;
        bool changesChip = false;  // stopping it leaves the chip partly written
    };
    void RunCommand(const Command& command);

    AppState& state_;
    MainView& view_;
    Hardware hardware_;

    // A device command is running: handlers are refused.
    bool Refused() const { return busy_; }

private:
    // The progress labels, as a routine moves on: from the command's thread.
    void ShowProgress(uint16_t progressAddress) override;
    void ShowActivity(std::string_view word) override;
    bool StopRequested() const override { return stop_.Requested(); }
    void ShowActivityNow(std::string_view word);
    // What a window shows of the command and the bench's estimate after it.
    std::string Told(const std::string& text) const;

    // The frame's parts on the window's thread: the busy display while the
    // port is had, and the end of the command.
    void ShowBusy(const char* activity);
    void HideBusy();
    void CommandEnded(const Command& command);
    void BoardTestEnded();
    // The line test's screens, from the walk's thread.
    void Show(const device::LineScreen& screen) override;
    void LineTestEnded();

    void SelectPort(size_t index);
    // Open's reading of the file at `path` into the buffer, and what it tells.
    void OpenHexFile(const std::string& path);
    // HexFileName read at FileOffset; a file whose data all lie above the
    // buffer and fit it, read again with its first address at 0000 where
    // `take` agrees to that address.
    void ReadFileOrOffset(const std::function<bool(uint32_t first)>& take);
    // Before Write and Verify: the buffer's data beyond the chip's end would
    // be left out. True when there is none, or the user goes on all the same.
    bool LeavesNothingOut(const char* verb, const char* command, const char* title);
    // After Edit or Fill: the buffer stops standing for its file when the
    // device's part of it changed.
    void FollowUpBufferChange(const std::vector<uint16_t>& before);
    std::vector<uint16_t> DeviceRange() const;

    SettingsLocation settings_;
    device::PortSession session_;
    device::StopRequest stop_;
    bool busy_ = false;
    bool displayed_ = false;                 // the busy display shows
    std::optional<Command> running_;         // the command in progress, for the stop question
    bool asking_ = false;
    std::function<void()> endPending_;       // the command ended while the stop question was open
    // What the command's thread leaves for the window's, read once it has ended.
    std::string result_, refused_, error_;
    PassProgress progress_;    // how far the command has come, and its times
    uint64_t commandStart_ = 0;
    device::BoardReport report_{device::BoardFinding::NoAccess, {}};
    device::AnswerQueue lineAnswers_;
    device::LineTestReport lineReport_{device::LineTestReport::End::NoPort, {}};
    EditBufferDialog editDialog_{state_.DataBuffer};
    FillBufferDialog fillDialog_{state_.DataBuffer};
};

}  // namespace shell
