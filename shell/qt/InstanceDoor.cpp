// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/InstanceDoor.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace shell::qt {
namespace {

constexpr int kPatienceMs = 2000;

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
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kPatienceMs)) return false;
    socket.disconnectFromServer();
    return true;
}

}  // namespace shell::qt
