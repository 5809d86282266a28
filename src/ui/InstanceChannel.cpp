#include "ui/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace ui {
namespace {
// Each link on a line of its own, then an empty line; the running instance
// answers "ok" once it has taken them.
constexpr char kAnswer[] = "ok\n";
}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (server_) server_->close();
}

QString InstanceChannel::serverNameFor(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("mirvale-") + QString::fromLatin1(digest);
}

bool InstanceChannel::forward(const QString& serverName, const QStringList& links, int timeoutMs) {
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
    return answer.startsWith(kAnswer);
}

bool InstanceChannel::listen(const QString& serverName) {
    if (server_) return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverName)) {
        // A socket file left by an instance that died; nobody answered on it.
        QLocalServer::removeServer(serverName);
        if (!server_->listen(serverName)) return false;
    }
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
                socket->write(kAnswer);
                socket->flush();
                emit linksReceived(links);
            });
        }
    });
    return true;
}

QString InstanceChannel::serverName() const { return server_ ? server_->serverName() : QString(); }

}  // namespace ui
