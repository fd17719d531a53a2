// SPDX-License-Identifier: GPL-3.0-or-later
// What the main-window logic needs from the window. The Qt window implements it;
// tests use a fake that records every call and answers from a script.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/LineTest.h"

namespace shell {

// Controls the logic reads or changes. Names are those of the window.
enum class Ctl {
    stxCkSum, stxCmd, stxAdres, stxTime, stsBar, strGrid,
    cboType, cboWriteDelay,
    mnuPortLpt1, mnuPortLpt2, mnuPortLpt3,
    chkLB1, chkLB2, chkLB3, chkISP,
    edtBufStart, edtBufEnd, edtE2Start,
};

enum class Box {
    Information,   // OK
    Warning,       // OK
    Error,         // OK
    Plain,         // no icon, OK
    Question,      // Yes / No, No the default
    WarningYesNo,  // Yes / No, No the default
};

enum class Answer { Ok, Yes, No };

enum class Window { About, FillBuffer, EditBuffer, DeviceInfo };

class MainView {
public:
    virtual ~MainView() = default;

    virtual void SetText(Ctl ctl, const std::string& text) = 0;
    virtual std::string Text(Ctl ctl) const = 0;
    virtual void SetVisible(Ctl ctl, bool visible) = 0;
    virtual void SetEnabled(Ctl ctl, bool enabled) = 0;

    // Programmatic selection raises no change event.
    virtual void SetItemIndex(Ctl list, int index) = 0;
    virtual int ItemIndex(Ctl list) const = 0;

    // Menu check marks and check boxes. Setting one raises no event: the logic
    // runs a check box's handler itself where that matters.
    virtual void SetChecked(Ctl ctl, bool checked) = 0;
    virtual bool Checked(Ctl ctl) const = 0;

    // The Port menu's items for port cards, after the three standard ports
    // and a separator, one for each caption; and their check marks.
    virtual void SetPortCards(const std::vector<std::string>& captions) = 0;
    virtual void SetPortCardChecked(size_t index, bool checked) = 0;

    virtual void SetStatusPanel(int panel, const std::string& text) = 0;

    // Grid cells by (column, row); row 0 and column 0 are the fixed headers.
    virtual void SetCell(int col, int row, const std::string& text) = 0;
    virtual void SetColumn0Width(int pixels) = 0;
    virtual int DefaultColumnWidth() const = 0;
    virtual int GridTopRow() const = 0;

    virtual void SetBusyCursor(bool busy) = 0;
    virtual Answer MessageBox(const std::string& text, const std::string& title, Box kind) = 0;
    virtual void ShowModal(Window window) = 0;
    virtual void CloseMain() = 0;

    // The file dialogs, opened in `folder` with an empty name; none on Cancel.
    virtual std::optional<std::string> OpenFileDialog(const std::string& folder) = 0;
    virtual std::optional<std::string> SaveFileDialog(const std::string& folder) = 0;

    // A device command: `work` runs on a thread of its own, so that the
    // window stays responsive and can ask whether to stop it, and `done` runs
    // on the window's thread once `work` has returned.
    virtual void RunOffThread(std::function<void()> work, std::function<void()> done) = 0;
    // Runs `update` on the window's thread: what `work` shows goes through here.
    virtual void OnViewThread(std::function<void()> update) = 0;
    // While a command runs the window's controls are disabled; Esc and the
    // close box ask whether to stop it.
    virtual void HoldControls(bool held) = 0;
    // The question whether to stop, if it is open, is closed as No: the
    // command it asked about has ended.
    virtual void DismissQuestion() = 0;

    // The socket line test's dialog, with the socket drawn and the step's pin
    // marked: opened at the first screen, brought to each next one. Its Next,
    // Back and Stop (Esc and its close box too) go to MainLogic::LineTestAnswer.
    virtual void ShowLineScreen(const device::LineScreen& screen) = 0;
    // The test has ended: the dialog closes, answering nothing.
    virtual void CloseLineScreen() = 0;
};

}  // namespace shell
