#include "backend/Client.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <cstdio>

#include "backend/SerialWorker.h"

namespace backend {

// What this device keeps (the session and the installation, in files only the
// user can read), the installation and its remote notifications.

bool Client::writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + ".tmp";
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

QString Client::deviceFile(const QString& name) const {
    const QString dir = QDir(configuration_.deviceDir).filePath("backend");
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(dir).filePath(name);
}

void Client::loadDeviceState() {
    QFile session(deviceFile("session.json"));
    if (session.open(QIODevice::ReadOnly)) {
        const QJsonObject json = QJsonDocument::fromJson(session.readAll()).object();
        const QString id = json.value("objectId").toString();
        const QString token = json.value("sessionToken").toString();
        if (!id.isEmpty() && !token.isEmpty()) {
            ObjectPtr user = Object::objectWithoutDataWithClassName(Object::kUserClassName, id);
            ValueMap fields;
            for (const char* key : {"username", "mobilePhoneNumber"})
                if (json.contains(key)) fields.insert(key, json.value(key).toString());
            fields.insert("mobilePhoneVerified", json.value("mobilePhoneVerified").toBool());
            user->applyServerData(id, {}, {}, fields, std::nullopt);
            currentUser_ = user;
            sessionToken_ = token;
        }
    }
    QFile installation(deviceFile("installation.json"));
    if (installation.open(QIODevice::ReadOnly)) {
        const QJsonObject json = QJsonDocument::fromJson(installation.readAll()).object();
        const QString id = json.value("objectId").toString();
        if (!id.isEmpty()) {
            ValueMap fields;
            for (const char* key : {"deviceToken", "deviceProfile"})
                if (json.contains(key)) fields.insert(key, json.value(key).toString());
            installation_ = Object::objectWithoutDataWithClassName(Object::kInstallationClassName, id);
            installation_->applyServerData(id, {}, {}, fields, std::nullopt);
        }
    }
    QFile token(deviceFile("deviceToken"));
    if (token.open(QIODevice::ReadOnly)) deviceToken_ = QByteArray::fromHex(token.readAll().trimmed());

    // The device's own credential: the service binds this device's
    // installation to it, so no other device can take the installation over.
    QFile key(deviceFile("deviceKey"));
    if (key.open(QIODevice::ReadOnly)) deviceKey_ = QString::fromLatin1(key.readAll().trimmed());
    static const QRegularExpression wellFormed(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!wellFormed.match(deviceKey_).hasMatch()) {
        QByteArray bytes(32, '\0');
        randombytes_buf(bytes.data(), size_t(bytes.size()));
        deviceKey_ = QString::fromLatin1(bytes.toHex());
        writePrivateFile(deviceFile("deviceKey"), deviceKey_.toLatin1());
        // An installation made without this credential cannot be changed by it: start a new one.
        installation_.reset();
        QFile::remove(deviceFile("installation.json"));
    }
}

void Client::persistSession() {
    ObjectPtr user;
    QString token;
    {
        std::lock_guard lock(mutex_);
        user = currentUser_;
        token = sessionToken_;
    }
    const QString path = deviceFile("session.json");
    if (!user) {
        QFile::remove(path);
        return;
    }
    const QJsonObject json{{"objectId", user->objectId()},
                           {"username", user->objectForKey("username").toString()},
                           {"mobilePhoneNumber", user->objectForKey("mobilePhoneNumber").toString()},
                           {"mobilePhoneVerified", user->objectForKey("mobilePhoneVerified").toBool()},
                           {"sessionToken", token}};
    writePrivateFile(path, QJsonDocument(json).toJson(QJsonDocument::Compact));
}

void Client::persistInstallation() {
    ObjectPtr installation;
    {
        std::lock_guard lock(mutex_);
        installation = installation_;
    }
    if (!installation || installation->objectId().isEmpty()) return;
    // What identifies this device's installation; the service holds the rest.
    QJsonObject json{{"objectId", installation->objectId()}};
    for (const char* key : {"deviceToken", "deviceProfile"}) {
        const Value v = installation->objectForKey(key);
        if (v.type() == Value::Type::String) json.insert(key, v.toString());
    }
    writePrivateFile(deviceFile("installation.json"), QJsonDocument(json).toJson(QJsonDocument::Compact));
}

ObjectPtr Client::currentInstallation() {
    std::lock_guard lock(mutex_);
    if (!installation_) installation_ = Object::objectWithClassName(Object::kInstallationClassName);
    return installation_;
}

void Client::setDeviceTokenFromData(const ObjectPtr& installation, const QByteArray& deviceToken) {
    installation->setObject(QString::fromLatin1(deviceToken.toHex()), "deviceToken");
}

void Client::registerForRemoteNotifications(std::function<void(const QByteArray&)> didRegister) {
    QByteArray token;
    {
        std::lock_guard lock(mutex_);
        if (deviceToken_.isEmpty()) {
            // A device keeps one push token across launches.
            deviceToken_ = QByteArray(32, '\0');
            randombytes_buf(deviceToken_.data(), size_t(deviceToken_.size()));
            writePrivateFile(deviceFile("deviceToken"), deviceToken_.toHex());
        }
        token = deviceToken_;
    }
    QPointer<Client> self(this);
    deliver([self, token, didRegister] {
        if (self && !self->pushWatch_->isActive()) {
            self->pushWatch_->start();
            // What was queued while the app was away.
            self->pushesMayHaveCome();
        }
        if (didRegister) didRegister(token);
    });
}

void Client::handOverDeviceToken(const QByteArray& deviceToken) {
    if (deviceToken.isEmpty()) return;
    {
        std::lock_guard lock(mutex_);
        if (deviceToken_ != deviceToken) {
            deviceToken_ = deviceToken;
            writePrivateFile(deviceFile("deviceToken"), deviceToken_.toHex());
        }
    }
    const ObjectPtr installation = currentInstallation();
    // Compared by token, not by id: a save of the same installation may still
    // be on its way, and a second one would make a second installation.
    if (installation->objectForKey("deviceToken").toString() == QString::fromLatin1(deviceToken.toHex())) return;
    setDeviceTokenFromData(installation, deviceToken);
    saveObject(installation);
}

void Client::setRemoteNotificationHandler(std::function<void(const QVariantMap&)> handler) {
    {
        std::lock_guard lock(mutex_);
        pushHandler_ = std::move(handler);
    }
    // Pushes queued before there was a handler wait for no commit.
    QPointer<Client> self(this);
    deliver([self] {
        if (self && self->pushWatch_->isActive()) self->pushesMayHaveCome();
    });
}

void Client::setPushPollInterval(int milliseconds) { pushWatch_->setFallbackInterval(milliseconds); }

void Client::pushesMayHaveCome() {
    // Later changes of the same burst join this one's look.
    if (!pushWake_.isActive()) pushWake_.start();
}

void Client::pollPushes() {
    ObjectPtr installation;
    {
        std::lock_guard lock(mutex_);
        if (!pushHandler_) return;
        installation = installation_;
    }
    if (!installation || installation->objectId().isEmpty()) return;
    // One look at a time: a change that comes while it runs makes it look
    // again, since it may have read before that change.
    if (pushLooksAsked_.fetch_add(1) > 0) return;
    const QString id = installation->objectId();
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        for (;;) {
            int asked = pushLooksAsked_.load();
            // Taken only while someone can still be handed them: at a quit
            // they stay queued for the next start.
            if (stopping_) return;
            QList<PushMessage> messages;
            // On failure the pushes stay queued and the next look takes them.
            if (const Error e = engine.takePushes(id, &messages))
                spdlog::debug("backend client: push poll failed: {}", e.localizedDescription.toStdString());
            // The GUI thread hears of pushes only: a look that finds none costs it nothing.
            if (!messages.isEmpty()) {
                deliver([self, messages] {
                    if (!self) return;
                    std::function<void(const QVariantMap&)> handler;
                    {
                        std::lock_guard lock(self->mutex_);
                        handler = self->pushHandler_;
                    }
                    for (const PushMessage& m : messages)
                        if (handler) handler(m.payload);
                });
            }
            if (pushLooksAsked_.compare_exchange_strong(asked, 0)) return;
        }
    });
}

}  // namespace backend
