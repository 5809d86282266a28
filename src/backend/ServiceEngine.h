#pragma once

// The embedded service: one folder holding service.db (SQLite, WAL) and
// files/. Every process that opens the folder sees the same service.
//
// This class is the service's one face; its parts live apart: RecordStore
// (records and queries), UserAccounts (users, sessions, SMS codes), FileStore,
// PushQueue, all over one ServiceStorage (the connection and shared helpers).
//
// Storage. Each record is one row of `objects` (class, id, times, creator and
// its fields as one JSON document in stored form). Next to it, `idx` holds one
// row per non-null top-level field: (class, key, kind, value, id), where kind
// says how the value compares (0 text, 1 number or boolean, 2 date in ms,
// 3 pointer as "Class/id", 9 present but not comparable: lists, dictionaries,
// files, bytes). An index on (class, key, kind, value) answers equality and
// pointer queries with one index lookup, a "matches query" becomes a nested
// IN over the same index, and an include fetches every target of one class
// with a single statement (ids bound as one JSON array), whatever the number
// of pointers. Rows missing a key have no idx row, so "equal to nothing" is
// "no idx row for the key".
//
// Long arrays (a chat group's members) can be kept apart: `list_items` holds
// one row per element, in order, and the record's row names the key in its
// `lists` column instead of holding the array. Adding an element is then one
// insert, never a rewrite of the row; every read puts the array back, so
// callers and access rules see the same record either way; a read of part of
// such a list (a page of a group's members) goes by position, so its cost
// does not grow with the list. Options name the
// classes and keys to keep apart: rows of an older folder are moved on open,
// and an array the operator appends to moves apart on its first append.
//
// Query rules: equality compares kind and value (a number never equals a
// string; true equals 1); "not equal" also matches rows without the key;
// ordering by a field puts rows without it first when ascending; ties keep
// creation order; limit defaults to 100 and is clamped to 0..1000.
//
// Every class and key name is checked against [A-Za-z_][A-Za-z0-9_]* before it
// reaches a statement; every value is a bound parameter.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"
#include "backend/StoredQuery.h"
#include "backend/UserAccounts.h"
#include "servicewatch/ServiceLogLimit.h"

namespace SQLite {
class Database;
}

namespace backend {

struct AccessRuleTable;

class ServiceEngine {
public:
    struct Options {
        // Milliseconds since the epoch; tests replace it to move time.
        std::function<qint64()> clock;
        // Cheaper password hashing, for test runs only.
        bool fastPasswordHashing = false;
        // How long a write waits for another process's write to finish.
        int busyTimeoutMs = defaultBusyTimeoutMs();
        // Opens an existing service for reading only: nothing is created,
        // no write lock is taken, and a read-only folder is enough.
        bool readOnly = false;
        // Who may read and write what; none: the process's default table
        // (AccessRules::setDefaultTable), and without that clients get nothing.
        std::shared_ptr<const AccessRuleTable> accessRules = nullptr;
        // Array keys kept apart, by class (see above). Only where records are
        // stored changes: a process that names none reads them all the same.
        QHash<QString, QStringList> listsApart = {};
        // How long the database's write-ahead log may grow while a reader
        // holds it before this connection's commits wait for the reader
        // (servicewatch::ServiceLogLimit); tests lower it.
        qint64 logCeilingBytes = servicewatch::ServiceLogLimit::kCeilingBytes;
        // Called on the sign-in's thread before each password it compares,
        // outside any transaction; tests count the comparisons and hold them
        // to line sign-ins up side by side.
        std::function<void()> beforePasswordCheck = nullptr;
        // Called inside a sign-out's or a password reset's transaction, on
        // its connection, with the credentials (credentialOfSession) of the
        // sessions it ends, and for a reset the account's user name: what
        // the owner's other services let those sessions (for a reset: the
        // account) open ends with them, or, when this answers an error, the
        // sign-out or reset does not happen.
        UserAccounts::SessionsEnded sessionsEnded = nullptr;
    };

    // What the service knows a session by, without its secret: an opaque
    // credential another service may be handed and later told has ended.
    static QString credentialOfSession(const QString& sessionToken);

    static constexpr int kBusyTimeoutMs = 10000;
    // The wait of every Options made from now on in this process that names
    // none of its own (kBusyTimeoutMs unless set); a test program raises it.
    static void setDefaultBusyTimeoutMs(int milliseconds);
    static int defaultBusyTimeoutMs();

    static constexpr qint64 kCodeLifetimeMs = UserAccounts::kCodeLifetimeMs;
    static constexpr qint64 kResendGapMs = UserAccounts::kResendGapMs;
    static constexpr int kMaximumCodeTries = UserAccounts::kMaximumCodeTries;
    static constexpr qint64 kVerificationWindowMs = UserAccounts::kVerificationWindowMs;

    // Opens (creating when missing) the service folder.
    static std::unique_ptr<ServiceEngine> open(const QString& folder, const Options& options,
                                               Error* error);
    static std::unique_ptr<ServiceEngine> open(const QString& folder, Error* error);
    static QString databasePath(const QString& folder);
    ~ServiceEngine();

    QString folder() const { return folder_; }
    qint64 now() const;

    // The service account pair, written once by the operator's init.
    Error isInitialised(bool* initialised);
    Error initialise(const QString& applicationId, const QString& clientKey);
    Error checkCredentials(const QString& applicationId, const QString& clientKey);

    // Who a session token belongs to (an empty token is anonymous).
    Error actorForSession(const QString& sessionToken, Actor* actor);

    // Records.
    Error save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results);
    Error remove(const Actor& actor, const QString& className, const QString& objectId);
    // Answer with what `actor` may read; the service's own side reads everything.
    Error get(const Actor& actor, const QString& className, const QString& objectId, StoredRecord* record);
    Error find(const Actor& actor, const StoredQuery& query, QueryResult* result);

    // Users. A sign-up's code, its verification and the sign-up itself come
    // from one device: `deviceKey` is that device's own credential. The user
    // name is the verified number, and never one the rules table reserves.
    Error signUp(const QString& username, const QString& password,
                 const QString& mobilePhoneNumber, const QJsonObject& otherFields,
                 SessionResult* result, const QString& deviceKey = {});
    // A sign-in from a device (`deviceKey`) makes it one of the account's own,
    // until a password reset from another device: its reset codes are then
    // counted apart from other devices' requests, and its wrong passwords
    // apart from other devices' (their delay and lock hold it up no more).
    Error logIn(const QString& username, const QString& password, SessionResult* result,
                const QString& deviceKey = {});
    Error logOut(const QString& sessionToken);
    Error requestSmsCode(const QString& phone, const QString& deviceKey = {});
    Error verifySmsCode(const QString& phone, const QString& code, const QString& deviceKey = {});
    Error requestPasswordReset(const QString& phone, const QString& deviceKey = {});
    // The code must be the latest reset code sent to `phone` at the request
    // of this device (`deviceKey`).
    Error resetPassword(const QString& code, const QString& newPassword, const QString& phone,
                        const QString& deviceKey = {});
    // The operator's way to make an account (demo data): no SMS needed.
    Error createUserAsService(const QString& username, const QString& password,
                              const QString& mobilePhoneNumber, StoredRecord* user);

    // The operator's way to grow a record's array by one element (left as it
    // is when an equal element is there): the array is kept apart from then
    // on, so the cost does not grow with it. ObjectNotFound when the record
    // is missing or `key` holds no array.
    Error appendAsService(const QString& className, const QString& objectId, const QString& key,
                          const QJsonValue& value, bool* appended = nullptr);

    // One field of a record as the service sees it, without reading the
    // record's other fields (a long array among them); null when it lacks it.
    Error fieldAsService(const QString& className, const QString& objectId, const QString& key, QJsonValue* value);

    // The operator's way to let an owner back in (UserAccounts::unlockAsService).
    Error unlockAsService(const QString& phone, UserAccounts::Unlocked* unlocked);
    // Whether an account holds the number in any spelling (UserAccounts::numberHasAccountAsService).
    Error numberHasAccountAsService(const QString& phone, bool* has);

    // The SMS gateway's outbox, newest last; empty phone means every number,
    // and a number means it in any of its spellings.
    Error smsOutbox(const QString& phone, QList<SmsMessage>* messages);

    // Files.
    // As the service (the operator's tool).
    Error saveFile(const QByteArray& data, const QString& name, StoredFile* file);
    // As a client: the rules table says who may store files, WriteBounds how large.
    Error saveFile(const Actor& actor, const QByteArray& data, const QString& name, StoredFile* file);

    // Remote notifications queued per installation.
    Error enqueuePush(const QString& installationId, const QVariantMap& payload);
    Error takePushes(const QString& installationId, QList<PushMessage>* messages);

    // Runs `body` as one transaction: when it returns an error, nothing it
    // wrote through this engine stays.
    Error runInTransaction(const std::function<Error()>& body);

    SQLite::Database& database();

    // While `stop` answers true, a statement gives up with an error instead of
    // running on; asked every thousand steps of a statement, on the thread
    // running it. The caller decides which work may be given up: a write
    // stopped half-way rolls back whole.
    void setInterruptCheck(std::function<bool()> stop);

    static bool isValidName(const QString& name);
    static QString newObjectId();

private:
    static std::atomic_int defaultBusyTimeoutMs_;
    ServiceEngine(const QString& folder, const Options& options);
    static std::unique_ptr<SQLite::Database> openForReading(const QString& folder, const QString& path);
    static bool makePrivateFolder(const QString& path);
    // The service holds every account's data: a folder opened up since it was
    // made (copied, unpacked, made by an older version) is closed again,
    // 0700 for its folders and 0600 for its files; `inside`: also everything
    // in it, else the folder itself.
    static void closeToOthers(const QString& folder, bool inside);
    static bool makePrivateFile(const QString& path);
    static constexpr int kInterruptCheckSteps = 1000;
    // How much of the database file a read-only connection reads through a
    // memory map rather than copies into a page cache of its own.
    static constexpr qint64 kMappedBytes = qint64(256) << 20;
    static int checkInterrupt(void* engine);
    // Outlives the connection that calls it.
    std::function<bool()> interruptCheck_;
    struct Impl;
    std::unique_ptr<Impl> d;
    QString folder_;
};

}  // namespace backend
