// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/InstanceDoor.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace shell::qt {
namespace {

// A running one that is still starting opens its door within this.
constexpr int kPatienceMs = 5000;
constexpr int kRetryMs = 50;

}  // namespace

QString DoorPath(const std::string& lockPath) { return QString::fromStdString(lockPath) + ".door"; }

InstanceDoor::InstanceDoor(const QString& path, std::function<void()> onKnock, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), onKnock_(std::move(onKnock)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);  // ours: the single-instance lock is held
    if (!server_->listen(path)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            onKnock_();
        }
    });
}

bool InstanceDoor::IsOpen() const { return server_->isListening(); }

// The connection is the knock: nothing needs saying.
bool InstanceDoor::Knock(const QString& path) {
    QDeadlineTimer patience(kPatienceMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(static_cast<int>(patience.remainingTime()))) {
            socket.disconnectFromServer();
            return true;
        }
        if (patience.hasExpired()) return false;
        QThread::msleep(kRetryMs);  // no door yet: the running one may still be starting
    }
}

}  // namespace shell::qt
