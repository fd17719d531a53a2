// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown of either program: the single-instance guard (a second
// start brings the running program's window to the front), the splash, the
// windows in their order, the file asked for, the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/AboutCredits.h"
#include "shell/qt/FormMain.h"

namespace shell::qt {

struct ProgramWindows {
    Program program;
    std::string file;  // opened at start instead of the remembered one; empty: none
    // Makes the main window; its construction runs the start-up sequence and
    // adds the program's modal windows to it.
    std::function<std::unique_ptr<TfrmMain>()> createMain;
};

int RunProgram(int argc, char** argv, const ProgramWindows& windows);

}  // namespace shell::qt
