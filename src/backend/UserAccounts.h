#pragma once

// The service's users: accounts and their password hashes, sessions, and the
// SMS codes that verify a number or reset a password (the embedded SMS
// gateway is an outbox in the service).

#include <QList>
#include <QString>

#include <optional>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"

namespace SQLite {
class Database;
}

namespace backend {

class ServiceStorage;

class UserAccounts {
public:
    static constexpr qint64 kCodeLifetimeMs = 10 * 60 * 1000;
    static constexpr qint64 kResendGapMs = 60 * 1000;
    static constexpr int kMaximumCodeTries = 5;
    static constexpr qint64 kVerificationWindowMs = 10 * 60 * 1000;

    UserAccounts(ServiceStorage& storage, bool fastPasswordHashing)
        : storage_(storage), fastPasswordHashing_(fastPasswordHashing) {}

    // The tables of credentials, sessions and codes.
    static void createSchema(SQLite::Database& db);

    Error actorForSession(const QString& sessionToken, Actor* actor);
    Error signUp(const QString& username, const QString& password, const QString& mobilePhoneNumber,
                 const QJsonObject& otherFields, SessionResult* result);
    Error logIn(const QString& username, const QString& password, SessionResult* result);
    Error logOut(const QString& sessionToken);
    Error requestSmsCode(const QString& phone);
    Error verifySmsCode(const QString& phone, const QString& code);
    Error requestPasswordReset(const QString& phone);
    Error resetPassword(const QString& code, const QString& newPassword, const QString& phoneHint);
    Error createUserAsService(const QString& username, const QString& password,
                              const QString& mobilePhoneNumber, StoredRecord* user);
    Error smsOutbox(const QString& phone, QList<SmsMessage>* messages);

private:
    struct CodeRow {
        qint64 id;
        QString userId;
        QString hash;
        QByteArray salt;
        int tries;
    };

    static bool validPhone(const QString& phone);
    static QString hashPassword(const QString& password, bool fast);
    static bool checkPassword(const QString& hash, const QString& password);
    std::optional<StoredRecord> userByKey(const char* key, const QString& value);
    QString newSession(const QString& userId, qint64 t);
    void insertUser(const QString& id, const QJsonObject& data, qint64 t, const QString& passwordHash);
    // Sends a new code of `purpose` to `phone`: older codes of that purpose die.
    Error sendCode(const QString& phone, const char* purpose, const QString& userId, qint64 t);

    ServiceStorage& storage_;
    bool fastPasswordHashing_ = false;
};

}  // namespace backend
