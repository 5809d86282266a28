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
    // Codes sent to one number, whatever they are for, in any minute (so a
    // minute between sends) and in any 24 hours. Guesses at a number's codes
    // are bounded by these times kMaximumCodeTries, so a wrong guess spends
    // only the code it was for and never refuses the number's next one.
    static constexpr int kMaximumCodesPerMinute = 1;
    static constexpr int kMaximumCodesPerDay = 10;
    static constexpr qint64 kResendGapMs = 60 * 1000;
    static constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    static constexpr int kMaximumCodeTries = 5;
    static constexpr qint64 kVerificationWindowMs = 10 * 60 * 1000;
    // The shortest password the service takes: what the app's forms ask for.
    static constexpr int kMinimumPasswordLength = 6;
    // Wrong passwords and codes in a row before each further sign-in waits,
    // and the number after which only a password reset opens the account.
    static constexpr int kFailuresBeforeDelay = 10;
    static constexpr int kFailuresBeforeLock = 100;
    static constexpr qint64 kLongestDelayMs = 60 * 60 * 1000;

    // How long a sign-in must wait after `failures` wrong attempts in a row:
    // nothing below kFailuresBeforeDelay, then one second doubling each time.
    static qint64 delayAfterFailures(int failures);

    UserAccounts(ServiceStorage& storage, bool fastPasswordHashing)
        : storage_(storage), fastPasswordHashing_(fastPasswordHashing) {}

    // The tables of credentials, sessions and codes.
    static void createSchema(SQLite::Database& db);

    Error actorForSession(const QString& sessionToken, Actor* actor);
    Error signUp(const QString& username, const QString& password, const QString& mobilePhoneNumber,
                 const QJsonObject& otherFields, SessionResult* result, const QString& deviceKey);
    Error logIn(const QString& username, const QString& password, SessionResult* result);
    Error logOut(const QString& sessionToken);
    Error requestSmsCode(const QString& phone, const QString& deviceKey);
    Error verifySmsCode(const QString& phone, const QString& code, const QString& deviceKey);
    Error requestPasswordReset(const QString& phone);
    // Checks the code against the latest reset code sent to `phone`.
    Error resetPassword(const QString& code, const QString& newPassword, const QString& phone);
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
    // The account's wrong attempts in a row and when the last one was.
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
    };
    Failures failuresOf(const QString& userId);
    void countFailure(const QString& userId, qint64 t);
    void clearFailures(const QString& userId);
    // Codes sent to `phone` in the `windowMs` up to `t`.
    int codesSentWithin(const QString& phone, qint64 t, qint64 windowMs);
    // What a code and a verification keep of the device they belong to.
    static QString deviceTag(const QString& deviceKey);
    static void addColumnIfMissing(SQLite::Database& db, const char* table, const char* column);
    // Sends a new code of `purpose` to `phone`: older codes of that purpose die.
    Error sendCode(const QString& phone, const char* purpose, const QString& userId, qint64 t,
                   const QString& deviceKey = {});

    ServiceStorage& storage_;
    bool fastPasswordHashing_ = false;
};

}  // namespace backend
