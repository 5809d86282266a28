#include "ui/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <spdlog/spdlog.h>

#include "ui/LazyModule.h"

namespace ui {

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::serverNameFor(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(QDir::tempPath()).filePath(QStringLiteral("mirvale-") + QString::fromLatin1(digest));
}

bool InstanceChannel::forward(const QString& serverName, const QStringList& links, int timeoutMs) {
    if (QDir::isAbsolutePath(serverName) && !QFileInfo::exists(serverName)) return false;
    auto send = LazyModule::network().entry<ForwardFn>("mirvale_forward_links");
    return send && send(serverName, links, timeoutMs);
}

bool InstanceChannel::listen(const QString& serverName) {
    if (!server_) {
        auto create = LazyModule::network().entry<CreateServerFn>("mirvale_create_instance_server");
        if (!create) {
            spdlog::warn("instance channel: no network module; later launches cannot hand over their links");
            return false;
        }
        server_ = create(this);
        connect(server_, SIGNAL(linksReceived(QStringList)), this, SIGNAL(linksReceived(QStringList)));
    }
    bool listening = false;
    QMetaObject::invokeMethod(server_, "listen", Q_RETURN_ARG(bool, listening), Q_ARG(QString, serverName));
    return listening;
}

QString InstanceChannel::serverName() const {
    QString name;
    if (server_) QMetaObject::invokeMethod(server_, "serverName", Q_RETURN_ARG(QString, name));
    return name;
}

}  // namespace ui
