// SPDX-License-Identifier: GPL-3.0-or-later
// How a second start reaches the program already running: the running one
// listens on a local socket beside its single-instance lock; a second start
// knocks there, and the running one brings its main window to the front.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace shell::qt {

// The socket's path, beside the single-instance lock file at `lockPath`.
QString DoorPath(const std::string& lockPath);

class InstanceDoor : public QObject {
    Q_OBJECT
public:
    // Listens at `path` (a stale socket of a crashed run is replaced); each
    // knock calls `onKnock` from the event loop.
    InstanceDoor(const QString& path, std::function<void()> onKnock, QObject* parent);
    bool IsOpen() const;

    // Knocks at the door at `path`, for a few seconds while there is none
    // yet: true when the running program took it.
    static bool Knock(const QString& path);

private:
    QLocalServer* server_;
    std::function<void()> onKnock_;
};

}  // namespace shell::qt
