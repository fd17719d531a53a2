// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/RunProgram.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>

#include "device/Stop.h"
#include "shell/SingleInstance.h"
#include "shell/qt/Fonts.h"
#include "shell/qt/FormSplash.h"
#include "shell/qt/InstanceDoor.h"
#include "shell/qt/ProgramIcon.h"

namespace shell::qt {
namespace {

int signalPipe[2] = {-1, -1};
std::atomic<device::StopRequest*> stopOnSignal{nullptr};
static_assert(std::atomic<device::StopRequest*>::is_always_lock_free);

void OnTerminate(int signal) {
    // A running command stops at its next byte, without waiting for the event loop.
    if (device::StopRequest* stop = stopOnSignal.load()) stop->Request(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(signalPipe[0], &byte, 1);
}

// A logout, `kill`, Ctrl-C or a closed terminal closes the main window as its
// close box would, so that the settings are saved; a running command is first
// stopped at its next byte and the board put at rest, with no question asked.
void CloseOnTerminate(TfrmMain& main) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &main);
    QObject::connect(notifier, &QSocketNotifier::activated, &main, [&main] {
        char byte;
        [[maybe_unused]] const ssize_t ignored = read(signalPipe[1], &byte, 1);
        main.close();
    });
    stopOnSignal.store(main.StopOnSignal());
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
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
        CloseOnTerminate(*main);
        if (instance.outcome() == SingleInstance::Outcome::Acquired)
            new InstanceDoor(door, [&main] { BringToFront(*main); }, main.get());
        main->show();
        if (!windows.file.empty()) main->OpenAtStart(windows.file);
        app.exec();
        stopOnSignal.store(nullptr);  // the window's logic goes with it
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromLocal8Bit(error.what()));
    }
    return 0;
}

}  // namespace shell::qt
