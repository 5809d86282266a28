#include "backend/Client.h"

#include <QJsonObject>

#include <spdlog/spdlog.h>

#include "backend/Codec.h"
#include "backend/Materializer.h"
#include "backend/SerialWorker.h"

namespace backend {

// The signed-in user and its session, sign-up, sign-in and the SMS codes.

ObjectPtr Client::currentUser() const {
    std::lock_guard lock(mutex_);
    return currentUser_;
}

QString Client::sessionToken() const {
    std::lock_guard lock(mutex_);
    return sessionToken_;
}

void Client::setSession(const ObjectPtr& user, const QString& token) {
    QString previous;
    {
        std::lock_guard lock(mutex_);
        previous = sessionToken_;
        currentUser_ = user;
        sessionToken_ = token;
    }
    persistSession();
    // A session this device no longer holds is ended at the service too.
    if (!previous.isEmpty() && previous != token)
        run([previous](ServiceEngine& engine) {
            if (const Error e = engine.logOut(previous))
                spdlog::warn("backend client: the replaced session could not be ended: {}",
                             e.localizedDescription.toStdString());
        });
}

void Client::signUp(const ObjectPtr& user, BoolCallback callback) {
    const QString username = user->objectForKey("username").toString();
    const QString phone = user->objectForKey("mobilePhoneNumber").toString();
    const QString password = user->password();
    QJsonObject others;
    Error error;
    const ValueMap fields = user->dictionary();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() == "username" || it.key() == "mobilePhoneNumber") continue;
        others.insert(it.key(), Codec::encodeForStorage(*it, &error));
    }
    if (error) {
        deliver([=] { if (callback) callback(false, error); });
        return;
    }
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        SessionResult session;
        const Error e = engine.signUp(username, password, phone, others, &session, deviceKey_);
        deliver([=] {
            if (!e) {
                QHash<QString, StoredRecord> none;
                Materializer(none).fill(user, session.user);
                user->setPassword(QString());  // the password is not kept once sent
                if (self) self->setSession(user, session.sessionToken);
            }
            if (callback) callback(!e, e);
        });
    });
}

void Client::logInWithUsername(const QString& username, const QString& password, ObjectCallback callback) {
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        SessionResult session;
        const Error e = engine.logIn(username, password, &session, deviceKey_);
        deliver([=] {
            ObjectPtr user;
            if (!e) {
                QHash<QString, StoredRecord> none;
                user = Materializer(none).make(session.user);
                if (self) self->setSession(user, session.sessionToken);
            }
            if (callback) callback(user, e);
        });
    });
}

Error Client::actorFor(ServiceEngine& engine, const QString& token, Actor* actor) {
    const Error e = engine.actorForSession(token, actor);
    actor->deviceKey = deviceKey_;
    noteSessionAnswer(token, e);
    return e;
}

QString Client::sessionCredential() const { return ServiceEngine::credentialOfSession(sessionToken()); }

void Client::setSessionEndedHandler(std::function<void()> handler) { sessionEndedHandler_ = std::move(handler); }

void Client::noteSessionAnswer(const QString& token, const Error& error) {
    if (token.isEmpty() || error.code != Error::SessionInvalid) return;
    // Every request of the session gets the answer: the handler hears it
    // once, and only while the client still holds that session.
    QPointer<Client> self(this);
    deliver([self, token] {
        if (!self || self->sessionToken() != token || self->endedSessionReported_ == token) return;
        self->endedSessionReported_ = token;
        if (self->sessionEndedHandler_) self->sessionEndedHandler_();
    });
}

QString Client::confirmedUsername() {
    const ObjectPtr user = currentUser();
    const QString token = sessionToken();
    if (!user || token.isEmpty()) return {};
    Actor actor;
    Error e;
    worker_->runAndWait([&] { e = engine_->actorForSession(token, &actor); });
    noteSessionAnswer(token, e);
    if (e || actor.kind != Actor::Kind::User || actor.userId != user->objectId()) return {};
    return user->objectForKey("username").toString();
}

void Client::confirmedUsernameInBackground(std::function<void(const QString&)> callback) {
    const ObjectPtr user = currentUser();
    const QString token = sessionToken();
    if (!user || token.isEmpty()) {
        deliver([callback] { if (callback) callback(QString()); });
        return;
    }
    auto actor = std::make_shared<Actor>();
    read([=](ServiceEngine& engine) { return engine.actorForSession(token, actor.get()); },
         [=, this](const Error& e) {
             noteSessionAnswer(token, e);
             const bool confirmed = !e && actor->kind == Actor::Kind::User && actor->userId == user->objectId();
             const QString username = confirmed ? user->objectForKey("username").toString() : QString();
             deliver([callback, username] { if (callback) callback(username); });
         });
}

void Client::logOut() { setSession(nullptr, QString()); }

void Client::requestSmsCodeWithPhoneNumber(const QString& phone, BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.requestSmsCode(phone, deviceKey_);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::verifySmsCode(const QString& code, const QString& phone, BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.verifySmsCode(phone, code, deviceKey_);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::requestPasswordResetWithSmsCode(const QString& phone, BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.requestPasswordReset(phone, deviceKey_);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::resetPasswordWithSmsCode(const QString& code, const QString& newPassword, const QString& phone,
                                      BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.resetPassword(code, newPassword, phone, deviceKey_);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

}  // namespace backend
