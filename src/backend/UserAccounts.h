#pragma once

// The service's users: accounts and their password hashes, sessions, and the
// SMS codes that verify a number or reset a password (the embedded SMS
// gateway is an outbox in the service).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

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
    // Codes sent to one number (counted in one spelling, see countedNumber),
    // whatever they are for, in any minute (so a minute between sends), and
    // in any 24 hours. The day's count has lanes: reset codes that a device
    // of the account (one it has signed in or reset its password on) asks
    // for count for that number and device alone; every other code counts
    // in the number's shared lane. So no other device, however many codes
    // it asks for, uses up the reset codes of the owner's own device.
    // Guesses at a number's codes are bounded by these times
    // kMaximumCodeTries, so a wrong guess spends only the code it was for
    // and never refuses the number's next one.
    static constexpr int kMaximumCodesPerMinute = 1;
    static constexpr int kMaximumCodesPerDay = 10;
    // Codes one device asks for in any 24 hours, to every number and for
    // every purpose (a request without a device key counts as one device).
    static constexpr int kMaximumCodesPerDevicePerDay = 20;
    static constexpr qint64 kResendGapMs = 60 * 1000;
    static constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    static constexpr int kMaximumCodeTries = 5;
    static constexpr qint64 kVerificationWindowMs = 10 * 60 * 1000;
    // The shortest password the service takes: what the app's forms ask for.
    static constexpr int kMinimumPasswordLength = 6;
    // Wrong passwords in a row before each further sign-in waits, and the
    // number after which only a password reset opens the account. They are
    // counted in lanes: each device the account has signed in on (or reset
    // its password on) has its own, which only its own wrong passwords fill
    // and only its own sign-ins wait for; every other device shares the
    // account's common lane. So no stranger's guesses keep the owner out on
    // the owner's own phones, and no device gains guesses. Each attempt
    // counts as a wrong password before its password is compared, so
    // attempts sent side by side are held to these numbers too (and one that
    // ends during the comparison stays counted). A right password clears
    // the lane it came by, unless a reset replaced the password while it was
    // compared: then it is wrong, and makes no session and no device of the
    // account, since the reset ends every session, those still being made
    // too. A completed reset clears every lane of the account and forgets
    // every device of it but the one that reset, which becomes one of its
    // devices if it was not. Wrong reset codes never count here: they spend
    // only their code's tries.
    static constexpr int kFailuresBeforeDelay = 10;
    static constexpr int kFailuresBeforeLock = 100;
    static constexpr qint64 kLongestDelayMs = 60 * 60 * 1000;

    // How long a sign-in must wait after `failures` wrong attempts in a row:
    // nothing below kFailuresBeforeDelay, then one second doubling each time.
    static qint64 delayAfterFailures(int failures);

    // `beforePasswordCheck`: called before each password a sign-in compares.
    UserAccounts(ServiceStorage& storage, bool fastPasswordHashing, std::function<void()> beforePasswordCheck = {})
        : storage_(storage),
          fastPasswordHashing_(fastPasswordHashing),
          beforePasswordCheck_(std::move(beforePasswordCheck)) {}

    // What a sign-out or a password reset ended, as the hook hears it (see
    // ServiceEngine::Options::sessionsEnded).
    struct EndedSessions {
        // The credentials (ServiceEngine::credentialOfSession) of the sessions ended.
        QStringList credentials;
        // A reset's account: its user name, under which whatever the account
        // opened elsewhere ends too, whichever credential opened it. Empty
        // for a sign-out, which ends its own session and no other.
        QString accountName;
    };
    using SessionsEnded = std::function<Error(SQLite::Database& transaction, const EndedSessions& ended)>;
    void setSessionsEndedHook(SessionsEnded hook) { sessionsEnded_ = std::move(hook); }

    // The tables of credentials, sessions and codes.
    static void createSchema(SQLite::Database& db);

    Error actorForSession(const QString& sessionToken, Actor* actor);
    Error signUp(const QString& username, const QString& password, const QString& mobilePhoneNumber,
                 const QJsonObject& otherFields, SessionResult* result, const QString& deviceKey);
    Error logIn(const QString& username, const QString& password, SessionResult* result,
                const QString& deviceKey);
    // Ends the session, and in the same transaction what it opened
    // elsewhere (the hook), as a reset ends its sessions: a copy of the
    // session's credential opens nothing more. A token the service no
    // longer knows is ended there all the same.
    Error logOut(const QString& sessionToken);
    // A sign-up code: none for a number an account already has (answered as a
    // sign-up with that number would be: its user name is taken).
    Error requestSmsCode(const QString& phone, const QString& deviceKey);
    Error verifySmsCode(const QString& phone, const QString& code, const QString& deviceKey);
    Error requestPasswordReset(const QString& phone, const QString& deviceKey);
    // Checks the code against the latest reset code sent to `phone` that
    // this device (`deviceKey`) asked for: a guess from any other device
    // spends no code's tries.
    Error resetPassword(const QString& code, const QString& newPassword, const QString& phone,
                        const QString& deviceKey);
    Error createUserAsService(const QString& username, const QString& password,
                              const QString& mobilePhoneNumber, StoredRecord* user);
    // The codes sent, oldest first: all, or those to `phone` in any of its
    // spellings (the number the caps count, see countedNumber).
    Error smsOutbox(const QString& phone, QList<SmsMessage>* messages);
    // Whether codes may go to `phone`: a mobile number as the app's forms
    // take it, alone or with a prefix the caps count (+86, 86, 0086, 0), and
    // nothing else before or after it. A client's device key is its own word,
    // so the caps alone would let one client send codes to any string of digits.
    static bool isMobileNumber(const QString& phone);
    // What the caps count a number as: a Chinese mobile number written with a
    // country or trunk prefix (+86, 86, 0086, 0), blanks or dashes is its 11
    // digits; any other number is itself without blanks and dashes.
    static QString countedNumber(const QString& phone);
    // The ways of writing the mobile number `counted` that the service takes.
    static QStringList spellingsOf(const QString& counted);
    // Whether an account has the number, in any spelling, as its user name or
    // its own number: one number, one account, for the operator's tool too.
    Error numberHasAccountAsService(const QString& phone, bool* has);

    // What the operator's unlock cleared.
    struct Unlocked {
        int lanes = 0;           // sign-in lanes that held wrong passwords
        int lockedLanes = 0;     // of them, those locked
        int wrongPasswords = 0;  // in all of them
        int codes = 0;           // codes of the last 24 hours that no longer count toward the number's day
    };
    // The operator's way to let an owner back in who has no device the
    // account signed in on (a lost or replaced phone): clears every sign-in
    // lane of the account whose number `phone` is, and lets the number have
    // its day's codes again. NoSuchUser when no account has the number.
    Error unlockAsService(const QString& phone, Unlocked* unlocked);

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
    // The account's password hash as stored now; empty when it has none.
    QString passwordHashOf(const QString& userId);
    QString newSession(const QString& userId, qint64 t);
    void insertUser(const QString& id, const QJsonObject& data, qint64 t, const QString& passwordHash);
    // A lane's wrong attempts in a row and when the last one was.
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
    };
    // The lane a sign-in from `deviceKey` counts in: the device's own tag once
    // the account has signed in on it, else empty, the account's common lane.
    QString failureLane(const QString& userId, const QString& deviceKey);
    Failures failuresOf(const QString& userId, const QString& lane);
    void countFailure(const QString& userId, const QString& lane, qint64 t);
    void clearFailures(const QString& userId, const QString& lane);
    void clearEveryLane(const QString& userId);
    // Whether an account has the number, in any spelling, as its user name or its own number.
    bool numberHasAccount(const QString& phone);
    // The outbox rows sent in the `windowMs` up to `t` that match `where`
    // (bound in order to `values`).
    int codesSentWithin(const char* where, const QStringList& values, qint64 t, qint64 windowMs);
    // When the day's cap of `maximum` sends matching `where` lets the next
    // code go, or 0 when it does at `t`.
    qint64 dayCapOpens(const char* where, const QStringList& values, int maximum, qint64 t);
    // A time as the refusals name it: local date and minute ("12月16日 04:53"), rounded up.
    static QString shownMinute(qint64 ms);
    // What a code, a verification and the outbox keep of the device they belong to.
    static QString deviceTag(const QString& deviceKey);
    // Returns whether it added the column.
    static bool addColumnIfMissing(SQLite::Database& db, const char* table, const char* column);
    // Remembers that the account has been signed in on the device.
    void rememberDevice(const QString& userId, const QString& deviceKey);
    bool isKnownDevice(const QString& userId, const QString& deviceKey);
    // Sends a new code of `purpose` to `phone`: the older codes of that
    // purpose that the same device asked for die, and no other device's.
    // `ownDevice`: a reset code asked for by a device the account has signed in on.
    Error sendCode(const QString& phone, const char* purpose, const QString& userId, qint64 t,
                   const QString& deviceKey, bool ownDevice = false);

    ServiceStorage& storage_;
    bool fastPasswordHashing_ = false;
    std::function<void()> beforePasswordCheck_;
    SessionsEnded sessionsEnded_;
};

}  // namespace backend
