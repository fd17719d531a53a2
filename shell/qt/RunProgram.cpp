// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/RunProgram.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "device/BoardGuard.h"
#include "shell/SingleInstance.h"
#include "shell/qt/Fonts.h"
#include "shell/qt/FormSplash.h"
#include "shell/qt/InstanceDoor.h"
#include "shell/qt/ProgramIcon.h"

namespace shell::qt {
namespace {

int signalPipe[2] = {-1, -1};
std::atomic<int> endedBy{0};
static_assert(std::atomic<int>::is_always_lock_free);

// From the guard's handler, once the running command has been asked to stop.
void OnEndingSignal(int signal) noexcept {
    int none = 0;
    endedBy.compare_exchange_strong(none, signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(signalPipe[0], &byte, 1);
}

// A logout, `kill`, Ctrl-C, a closed terminal or any other signal that would
// end the program closes the main window as its close box would, so that the
// settings are saved; a running command is first stopped at its next byte or
// step and the board put at rest, with no question asked. The program then
// ends as the signal asked.
void CloseOnEndingSignals(TfrmMain& main) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &main);
    QObject::connect(notifier, &QSocketNotifier::activated, &main, [&main] {
        char byte;
        [[maybe_unused]] const ssize_t ignored = read(signalPipe[1], &byte, 1);
        main.EndProgram(endedBy.load());
    });
    device::EndOnSignals(OnEndingSignal);
}

// A program that ends in exit() from inside the window system's library (the
// X server gone, the client killed) keeps the settings as they were: the
// board guard has rested the board by then.
TfrmMain* windowAtExit = nullptr;
void SaveSettingsAtExit() {
    if (windowAtExit) windowAtExit->SaveSettingsNow();
}

// After the window has closed: the signal that closed it ends the program.
void EndAsSignalled() {
    if (const int signal = endedBy.load()) device::TakeDefaultAction(signal);
}

// Another start while one of the pair runs: its window comes to the front
// instead. A start that reaches neither ends with a failure and says why.
int ShowTheRunningOne(int argc, char** argv, const QString& door) {
    QCoreApplication app(argc, argv);
    if (InstanceDoor::Knock(door)) {
        std::cerr << "Corvina or Quillon is running already: its window is brought to the front.\n";
        return 0;
    }
    std::cerr << "Corvina or Quillon is running already (it holds " << InstanceLockPath(kInstanceName)
              << "), but did not answer at " << door.toStdString()
              << ", so its window cannot be brought to the front.\n"
                 "Switch to it, or end it, then start again.\n";
    return 1;
}

void BringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramWindows& windows) {
    const QString door = DoorPath(InstanceLockPath(kInstanceName));
    SingleInstance instance(kInstanceName);
    if (instance.outcome() == SingleInstance::Outcome::Taken) return ShowTheRunningOne(argc, argv, door);

    QApplication app(argc, argv);
    app.setWindowIcon(ProgramIcon(windows.program));  // every window's, the task bar's
    InstallFontSubstitutes();
    try {
        auto* splash = new TfrmSplash(windows.program);  // frees itself when it closes
        splash->show();
        splash->repaint();
        std::unique_ptr<TfrmMain> main = windows.createMain();
        CloseOnEndingSignals(*main);
        windowAtExit = main.get();
        std::atexit(SaveSettingsAtExit);
        if (instance.outcome() == SingleInstance::Outcome::Acquired)
            new InstanceDoor(door, [&main] { BringToFront(*main); }, main.get());
        main->show();
        if (!windows.file.empty()) main->OpenAtStart(windows.file);
        app.exec();
        windowAtExit = nullptr;  // closed: it saved them itself
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromLocal8Bit(error.what()));
    }
    EndAsSignalled();
    return 0;
}

}  // namespace shell::qt
