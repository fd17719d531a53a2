// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/RunProgram.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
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

void OnEndingSignal(int signal) {
    // A running command stops at its next byte or step, without waiting for the event loop.
    device::StopHeldCommands(signal);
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
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : device::EndingSignals()) {
        struct sigaction now {};
        // One the user's shell ignores (nohup's SIGHUP) stays ignored.
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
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
    const int signal = endedBy.load();
    if (!signal) return;
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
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
