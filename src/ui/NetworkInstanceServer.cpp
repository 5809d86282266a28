#include "ui/NetworkInstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

namespace ui {

// Each link on a line of its own, then an empty line; the running instance
// answers "ok" once it has taken them.
static constexpr char kInstanceAnswer[] = "ok\n";

NetworkInstanceServer::NetworkInstanceServer(QObject* parent) : QObject(parent) {}

NetworkInstanceServer::~NetworkInstanceServer() {
    if (server_) server_->close();
}

bool NetworkInstanceServer::forward(const QString& serverName, const QStringList& links, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QString& link : links) {
        QString line = link;
        line.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (!line.isEmpty()) message += line.toUtf8() + '\n';
    }
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer.startsWith(kInstanceAnswer);
}

bool NetworkInstanceServer::listen(const QString& serverName) {
    if (server_ && server_->isListening()) return true;
    {
        // Taken by an instance that started while this one came up: it keeps
        // it. (Listening would put a new socket file in place of its one.)
        QLocalSocket live;
        live.connectToServer(serverName);
        if (live.waitForConnected(500)) return false;
    }
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                    // A message larger than any link list is not one of ours.
                    if (buffer.size() > 64 * 1024) {
                        socket->abort();
                        return;
                    }
                    socket->setProperty("buffer", buffer);
                    const auto end = buffer.indexOf("\n\n");
                    const bool empty = buffer == "\n";
                    if (end < 0 && !empty) return;
                    QStringList links;
                    if (!empty) {
                        for (const QByteArray& line : buffer.left(end).split('\n')) {
                            if (!line.isEmpty()) links << QString::fromUtf8(line);
                        }
                    }
                    socket->write(kInstanceAnswer);
                    socket->flush();
                    Q_EMIT linksReceived(links);
                });
            }
        });
    }
    if (!server_->listen(serverName)) {
        // A socket file left by an instance that died; nobody answered on it.
        QLocalServer::removeServer(serverName);
        if (!server_->listen(serverName)) return false;
    }
    return true;
}

QString NetworkInstanceServer::serverName() const { return server_ ? server_->serverName() : QString(); }

}  // namespace ui
