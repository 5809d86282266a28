#include "backend/UserAccounts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sodium.h>

#include <algorithm>
#include <utility>

#include "backend/ErrorTexts.h"
#include "backend/ServiceEngine.h"
#include "backend/ServiceStorage.h"
#include "backend/WriteBounds.h"

namespace backend {

using S = ServiceStorage;

void UserAccounts::createSchema(SQLite::Database& db) {
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS credentials (user_id TEXT PRIMARY KEY, password_hash TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS sessions (
            token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, created INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS sessions_user ON sessions (user_id);
        CREATE TABLE IF NOT EXISTS sms_codes (
            id INTEGER PRIMARY KEY, phone TEXT NOT NULL, purpose TEXT NOT NULL, user_id TEXT,
            code_hash TEXT NOT NULL, salt BLOB NOT NULL, created INTEGER NOT NULL,
            tries INTEGER NOT NULL DEFAULT 0, used INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX IF NOT EXISTS sms_codes_phone ON sms_codes (phone, purpose);
        CREATE TABLE IF NOT EXISTS sms_outbox (
            id INTEGER PRIMARY KEY, phone TEXT NOT NULL, code TEXT NOT NULL,
            purpose TEXT NOT NULL, sent INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS verified_phones (phone TEXT PRIMARY KEY, verified INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS sign_in_failures (
            user_id TEXT PRIMARY KEY, count INTEGER NOT NULL, last INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS device_sign_in_failures (
            user_id TEXT NOT NULL, device TEXT NOT NULL, count INTEGER NOT NULL, last INTEGER NOT NULL,
            PRIMARY KEY (user_id, device));
        CREATE INDEX IF NOT EXISTS sms_outbox_phone ON sms_outbox (phone, sent);
        CREATE TABLE IF NOT EXISTS account_devices (
            user_id TEXT NOT NULL, device TEXT NOT NULL, PRIMARY KEY (user_id, device));
        DROP TABLE IF EXISTS code_guesses;
    )sql");
    addColumnIfMissing(db, "sms_codes", "device");
    addColumnIfMissing(db, "verified_phones", "device");
    // What the caps count each sent code as: its number in one spelling, the
    // device that asked for it, and its lane ("own" for a reset code asked
    // for by a device of the account, empty for the number's shared lane,
    // "cleared" once the operator's unlock took it off the number's day).
    if (addColumnIfMissing(db, "sms_outbox", "number")) {
        QList<std::pair<qint64, QString>> sent;
        SQLite::Statement rows(db, "SELECT id, phone FROM sms_outbox");
        while (rows.executeStep()) sent.append({rows.getColumn(0).getInt64(), S::text(rows.getColumn(1))});
        SQLite::Statement set(db, "UPDATE sms_outbox SET number = ? WHERE id = ?");
        for (const auto& [id, phone] : sent) {
            set.bind(1, S::utf8(countedNumber(phone)));
            set.bind(2, int64_t(id));
            set.exec();
            set.reset();
        }
    }
    addColumnIfMissing(db, "sms_outbox", "device");
    addColumnIfMissing(db, "sms_outbox", "lane");
    db.exec(R"sql(
        CREATE INDEX IF NOT EXISTS sms_outbox_number ON sms_outbox (number, sent);
        CREATE INDEX IF NOT EXISTS sms_outbox_device ON sms_outbox (device, sent);
    )sql");
}

bool UserAccounts::addColumnIfMissing(SQLite::Database& db, const char* table, const char* column) {
    SQLite::Statement q(db, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?");
    q.bind(1, table);
    q.bind(2, column);
    q.executeStep();
    if (q.getColumn(0).getInt() != 0) return false;
    db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " TEXT NOT NULL DEFAULT ''");
    return true;
}

QString UserAccounts::deviceTag(const QString& deviceKey) {
    return deviceKey.isEmpty() ? QString() : S::hashToken(deviceKey);
}

qint64 UserAccounts::delayAfterFailures(int failures) {
    if (failures < kFailuresBeforeDelay) return 0;
    const int doublings = failures - kFailuresBeforeDelay;
    if (doublings >= 22) return kLongestDelayMs;
    return std::min<qint64>(qint64(1000) << doublings, kLongestDelayMs);
}

// The common lane is the table that counted each account's failures before
// devices had lanes of their own, so the counts an older folder holds stand.
QString UserAccounts::failureLane(const QString& userId, const QString& deviceKey) {
    return isKnownDevice(userId, deviceKey) ? deviceTag(deviceKey) : QString();
}

UserAccounts::Failures UserAccounts::failuresOf(const QString& userId, const QString& lane) {
    SQLite::Statement q(storage_.db(), lane.isEmpty()
        ? "SELECT count, last FROM sign_in_failures WHERE user_id = ?"
        : "SELECT count, last FROM device_sign_in_failures WHERE user_id = ? AND device = ?");
    q.bind(1, S::utf8(userId));
    if (!lane.isEmpty()) q.bind(2, S::utf8(lane));
    if (!q.executeStep()) return {};
    return {q.getColumn(0).getInt(), q.getColumn(1).getInt64()};
}

void UserAccounts::countFailure(const QString& userId, const QString& lane, qint64 t) {
    SQLite::Statement q(storage_.db(), lane.isEmpty()
        ? "INSERT INTO sign_in_failures (user_id, count, last) VALUES (?, 1, ?) "
          "ON CONFLICT (user_id) DO UPDATE SET count = count + 1, last = excluded.last"
        : "INSERT INTO device_sign_in_failures (user_id, last, device, count) VALUES (?, ?, ?, 1) "
          "ON CONFLICT (user_id, device) DO UPDATE SET count = count + 1, last = excluded.last");
    q.bind(1, S::utf8(userId));
    q.bind(2, int64_t(t));
    if (!lane.isEmpty()) q.bind(3, S::utf8(lane));
    q.exec();
}

void UserAccounts::clearFailures(const QString& userId, const QString& lane) {
    SQLite::Statement q(storage_.db(), lane.isEmpty()
        ? "DELETE FROM sign_in_failures WHERE user_id = ?"
        : "DELETE FROM device_sign_in_failures WHERE user_id = ? AND device = ?");
    q.bind(1, S::utf8(userId));
    if (!lane.isEmpty()) q.bind(2, S::utf8(lane));
    q.exec();
}

void UserAccounts::clearEveryLane(const QString& userId) {
    clearFailures(userId, {});
    SQLite::Statement q(storage_.db(), "DELETE FROM device_sign_in_failures WHERE user_id = ?");
    q.bind(1, S::utf8(userId));
    q.exec();
}

int UserAccounts::codesSentWithin(const char* where, const QStringList& values, qint64 t, qint64 windowMs) {
    SQLite::Statement q(storage_.db(), std::string("SELECT COUNT(*) FROM sms_outbox WHERE ") + where + " AND sent > ?");
    int n = 0;
    for (const QString& value : values) q.bind(++n, S::utf8(value));
    q.bind(++n, int64_t(t - windowMs));
    q.executeStep();
    return q.getColumn(0).getInt();
}

qint64 UserAccounts::dayCapOpens(const char* where, const QStringList& values, int maximum, qint64 t) {
    const int sent = codesSentWithin(where, values, t, kDayMs);
    if (sent < maximum) return 0;
    // The cap opens once all but maximum - 1 of the sends it counts are a day old.
    SQLite::Statement q(storage_.db(),
        std::string("SELECT sent FROM sms_outbox WHERE ") + where + " AND sent > ? ORDER BY sent LIMIT 1 OFFSET ?");
    int n = 0;
    for (const QString& value : values) q.bind(++n, S::utf8(value));
    q.bind(++n, int64_t(t - kDayMs));
    q.bind(++n, sent - maximum);
    return q.executeStep() ? q.getColumn(0).getInt64() + kDayMs : t + kDayMs;
}

QString UserAccounts::shownMinute(qint64 ms) {
    // Rounded up: the code can come in the minute shown, not before it.
    const qint64 minute = 60 * 1000;
    const qint64 shown = (ms + minute - 1) / minute * minute;
    return QDateTime::fromMSecsSinceEpoch(shown).toString(QStringLiteral("M月d日 HH:mm"));
}

QString UserAccounts::countedNumber(const QString& phone) {
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    static const QRegularExpression mobile(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:\\+86|86|0086|0)?(1[0-9]{10})")));
    QString number = phone;
    number.remove(separators);
    const QRegularExpressionMatch m = mobile.match(number);
    return m.hasMatch() ? m.captured(1) : number;
}

QStringList UserAccounts::spellingsOf(const QString& counted) {
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("1[0-9]{10}")));
    if (!mobile.match(counted).hasMatch()) return {counted};
    QStringList spellings;
    for (const char* prefix : {"", "0", "86", "+86", "0086"})
        spellings << QString::fromLatin1(prefix) + counted;
    return spellings;
}

bool UserAccounts::numberHasAccount(const QString& phone) {
    QStringList spellings = spellingsOf(countedNumber(phone));
    if (!spellings.contains(phone)) spellings << phone;
    for (const QString& spelling : spellings)
        if (userByKey("username", spelling) || userByKey("mobilePhoneNumber", spelling)) return true;
    return false;
}

Error UserAccounts::numberHasAccountAsService(const QString& phone, bool* has) {
    try {
        *has = numberHasAccount(phone);
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

void UserAccounts::rememberDevice(const QString& userId, const QString& deviceKey) {
    if (deviceKey.isEmpty()) return;
    SQLite::Statement q(storage_.db(), "INSERT OR IGNORE INTO account_devices (user_id, device) VALUES (?, ?)");
    q.bind(1, S::utf8(userId));
    q.bind(2, S::utf8(deviceTag(deviceKey)));
    q.exec();
}

bool UserAccounts::isKnownDevice(const QString& userId, const QString& deviceKey) {
    if (deviceKey.isEmpty()) return false;
    SQLite::Statement q(storage_.db(), "SELECT 1 FROM account_devices WHERE user_id = ? AND device = ?");
    q.bind(1, S::utf8(userId));
    q.bind(2, S::utf8(deviceTag(deviceKey)));
    return q.executeStep();
}

bool UserAccounts::isMobileNumber(const QString& phone) {
    // The 11 digits the app's forms take, alone or after a prefix the caps
    // count as the same number. Anchored whole: `$` alone would take a final
    // line break after the number.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:\\+86|86|0086|0)?1(?:3[0-9]|5[0-35-9]|8[0-9])[0-9]{8}")));
    return pattern.match(phone).hasMatch();
}

bool UserAccounts::validPhone(const QString& phone) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9]{5,20}")));
    return pattern.match(phone).hasMatch();
}

QString UserAccounts::hashPassword(const QString& password, bool fast) {
    char out[crypto_pwhash_STRBYTES];
    const QByteArray bytes = password.toUtf8();
    const auto ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, bytes.constData(), size_t(bytes.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool UserAccounts::checkPassword(const QString& hash, const QString& password) {
    const QByteArray bytes = password.toUtf8();
    const QByteArray stored = hash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}

std::optional<StoredRecord> UserAccounts::userByKey(const char* key, const QString& value) {
    SQLite::Statement q(storage_.db(),
        "SELECT id FROM idx WHERE class = '_user' AND key = ? AND kind = 0 AND value = ? LIMIT 1");
    q.bind(1, key);
    q.bind(2, S::utf8(value));
    if (!q.executeStep()) return std::nullopt;
    const QString id = S::text(q.getColumn(0));
    q.reset();
    return storage_.loadRecord("_user", id);
}

QString UserAccounts::passwordHashOf(const QString& userId) {
    SQLite::Statement q(storage_.db(), "SELECT password_hash FROM credentials WHERE user_id = ?");
    q.bind(1, S::utf8(userId));
    return q.executeStep() ? S::text(q.getColumn(0)) : QString();
}

QString UserAccounts::newSession(const QString& userId, qint64 t) {
    const QString token = S::randomHex(32);
    SQLite::Statement q(storage_.db(), "INSERT INTO sessions (token_hash, user_id, created) VALUES (?, ?, ?)");
    q.bind(1, S::utf8(S::hashToken(token)));
    q.bind(2, S::utf8(userId));
    q.bind(3, int64_t(t));
    q.exec();
    return token;
}

void UserAccounts::insertUser(const QString& id, const QJsonObject& data, qint64 t,
                              const QString& passwordHash) {
    SQLite::Statement ins(storage_.db(),
        "INSERT INTO objects (class, id, created, updated, creator, data) VALUES ('_user', ?, ?, ?, ?, ?)");
    ins.bind(1, S::utf8(id));
    ins.bind(2, int64_t(t));
    ins.bind(3, int64_t(t));
    ins.bind(4, S::utf8(id));
    ins.bind(5, S::dumpData(data));
    ins.exec();
    for (auto it = data.begin(); it != data.end(); ++it) storage_.writeIndex("_user", id, it.key(), *it);
    SQLite::Statement cred(storage_.db(), "INSERT INTO credentials (user_id, password_hash) VALUES (?, ?)");
    cred.bind(1, S::utf8(id));
    cred.bind(2, S::utf8(passwordHash));
    cred.exec();
}

Error UserAccounts::sendCode(const QString& phone, const char* purpose, const QString& userId, qint64 t,
                             const QString& deviceKey, bool ownDevice) {
    auto& db = storage_.db();
    // The outbox is every code the number was sent. The minute between sends
    // holds for the number whoever asks; the day's count is the number's
    // shared lane, or, for a reset code a device of the account asks for,
    // that device's own lane, which requests from other devices never reach.
    const QString number = countedNumber(phone);
    const QString device = deviceTag(deviceKey);
    const QString lane = ownDevice ? QStringLiteral("own") : QString();
    // A day's cap is answered with when it lets the next code go (the later
    // one when both hold), never with the minute's "try again soon".
    const qint64 numberOpens = ownDevice
        ? dayCapOpens("number = ? AND lane = ? AND device = ?", {number, lane, device}, kMaximumCodesPerDay, t)
        : dayCapOpens("number = ? AND lane = ?", {number, lane}, kMaximumCodesPerDay, t);
    const qint64 deviceOpens = dayCapOpens("device = ?", {device}, kMaximumCodesPerDevicePerDay, t);
    if (deviceOpens > numberOpens)
        return Error(Error::SendTooOften, QString::fromUtf8(texts::kDeviceCodesUsedUpFormat).arg(shownMinute(deviceOpens)));
    if (numberOpens > 0) {
        // Only a number with an account can be opened by the operator's unlock.
        const char* format = userId.isEmpty() ? texts::kNumberCodesUsedUpFormat : texts::kAccountCodesUsedUpFormat;
        return Error(Error::SendTooOften, QString::fromUtf8(format).arg(shownMinute(numberOpens)));
    }
    if (codesSentWithin("number = ?", {number}, t, kResendGapMs) >= kMaximumCodesPerMinute)
        return Error::make(Error::SendTooOften);
    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
    QByteArray salt(16, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    // A code is its device's alone: another device asking for one must not
    // take it away, or a stranger asking a minute after the owner would.
    SQLite::Statement old(db, "UPDATE sms_codes SET used = 1 WHERE phone = ? AND purpose = ? AND device = ?");
    old.bind(1, S::utf8(phone));
    old.bind(2, purpose);
    old.bind(3, S::utf8(device));
    old.exec();
    SQLite::Statement ins(db,
        "INSERT INTO sms_codes (phone, purpose, user_id, code_hash, salt, created, device) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    ins.bind(1, S::utf8(phone));
    ins.bind(2, purpose);
    if (userId.isEmpty()) ins.bind(3);
    else ins.bind(3, S::utf8(userId));
    ins.bind(4, S::utf8(S::hashWithSalt(code, salt)));
    ins.bind(5, salt.constData(), int(salt.size()));
    ins.bind(6, int64_t(t));
    ins.bind(7, S::utf8(deviceTag(deviceKey)));
    ins.exec();
    // The outbox is the stand-in's SMS gateway: what it holds is what the phone receives.
    SQLite::Statement out(db,
        "INSERT INTO sms_outbox (phone, code, purpose, sent, number, device, lane) VALUES (?, ?, ?, ?, ?, ?, ?)");
    out.bind(1, S::utf8(phone));
    out.bind(2, S::utf8(code));
    out.bind(3, purpose);
    out.bind(4, int64_t(t));
    out.bind(5, S::utf8(number));
    out.bind(6, S::utf8(device));
    out.bind(7, S::utf8(lane));
    out.exec();
    return {};
}

Error UserAccounts::actorForSession(const QString& sessionToken, Actor* actor) {
    *actor = {};
    if (sessionToken.isEmpty()) return {};
    try {
        S::Use q(storage_, "SELECT user_id FROM sessions WHERE token_hash = ?");
        q->bind(1, S::utf8(S::hashToken(sessionToken)));
        if (!q->executeStep()) return Error::make(Error::SessionInvalid);
        *actor = Actor::user(S::text(q->getColumn(0)));
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}



Error UserAccounts::signUp(const QString& username, const QString& password,
                            const QString& mobilePhoneNumber, const QJsonObject& otherFields,
                            SessionResult* result, const QString& deviceKey) {
    if (username.isEmpty()) return Error::make(Error::EmptyUsername);
    if (password.isEmpty()) return Error::make(Error::EmptyPassword);
    if (password.size() < kMinimumPasswordLength) return Error::make(Error::PasswordTooShort);
    if (!validPhone(mobilePhoneNumber)) return Error::make(Error::InvalidMobile);
    // Others know an account by its user name (it is its chat id): it can only
    // be the number this sign-up verified.
    if (username != mobilePhoneNumber) return Error::make(Error::UsernameNotMobile);
    for (auto it = otherFields.begin(); it != otherFields.end(); ++it)
        if (!ServiceEngine::isValidName(it.key())) return Error::make(Error::InvalidName);
    // The other fields are a client's write like any other.
    for (auto it = otherFields.begin(); it != otherFields.end(); ++it)
        if (Error e = WriteBounds::checkField(it.key(), *it, {})) return e;
    if (Error e = WriteBounds::checkRecord(otherFields)) return e;
    // Hash before taking the write lock: it is the slow part.
    const QString hash = hashPassword(password, fastPasswordHashing_);
    if (hash.isEmpty()) return Error::make(Error::ServiceError);
    auto& db = storage_.db();
    try {
        S::Transaction tx(storage_, true);
        const qint64 t = storage_.now();
        // Only the device that verified the number may sign it up.
        SQLite::Statement v(db, "SELECT verified FROM verified_phones WHERE phone = ? AND device = ?");
        v.bind(1, S::utf8(mobilePhoneNumber));
        v.bind(2, S::utf8(deviceTag(deviceKey)));
        if (!v.executeStep() || t - v.getColumn(0).getInt64() > kVerificationWindowMs)
            return Error::make(Error::MobileNotVerified);
        v.reset();
        // One number, one account: verified in another spelling (on another
        // device), the number is still the one an account has. Answered as
        // the code request answers it.
        if (numberHasAccount(mobilePhoneNumber)) return Error::make(Error::UsernameTaken);
        QJsonObject data;
        for (auto it = otherFields.begin(); it != otherFields.end(); ++it)
            if (!QStringList{"password", "sessionToken", "objectId", "createdAt", "updatedAt"}.contains(it.key()))
                data.insert(it.key(), *it);
        data.insert("username", username);
        data.insert("mobilePhoneNumber", mobilePhoneNumber);
        data.insert("mobilePhoneVerified", true);
        const QString id = ServiceEngine::newObjectId();
        insertUser(id, data, t, hash);
        // A verification signs up one account only.
        SQLite::Statement consume(db, "DELETE FROM verified_phones WHERE phone = ?");
        consume.bind(1, S::utf8(mobilePhoneNumber));
        consume.exec();
        rememberDevice(id, deviceKey);
        result->sessionToken = newSession(id, t);
        result->user = StoredRecord{"_user", id, t, t, data};
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::createUserAsService(const QString& username, const QString& password,
                                         const QString& mobilePhoneNumber, StoredRecord* user) {
    if (username.isEmpty()) return Error::make(Error::EmptyUsername);
    if (password.isEmpty()) return Error::make(Error::EmptyPassword);
    if (password.size() < kMinimumPasswordLength) return Error::make(Error::PasswordTooShort);
    const QString hash = hashPassword(password, fastPasswordHashing_);
    if (hash.isEmpty()) return Error::make(Error::ServiceError);
    try {
        S::Transaction tx(storage_, true);
        if (userByKey("username", username)) return Error::make(Error::UsernameTaken);
        // One mobile number, one account.
        if (!mobilePhoneNumber.isEmpty() && userByKey("mobilePhoneNumber", mobilePhoneNumber))
            return Error::make(Error::MobileTaken);
        const qint64 t = storage_.now();
        QJsonObject data{{"username", username}, {"mobilePhoneNumber", mobilePhoneNumber},
                         {"mobilePhoneVerified", true}};
        const QString id = ServiceEngine::newObjectId();
        insertUser(id, data, t, hash);
        tx.commit();
        if (user) *user = StoredRecord{"_user", id, t, t, data};
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::logIn(const QString& username, const QString& password, SessionResult* result,
                          const QString& deviceKey) {
    if (username.isEmpty()) return Error::make(Error::EmptyUsername);
    if (password.isEmpty()) return Error::make(Error::EmptyPassword);
    try {
        const auto user = userByKey("username", username);
        if (!user) return Error::make(Error::NoSuchUser);
        // The wrong passwords this attempt waits for and counts among: those of
        // this device if the account has signed in on it, else the common lane.
        QString lane, hash;
        {
            // Claim this attempt before the slow check: it counts as a wrong
            // password until the check says otherwise, so attempts made side
            // by side wait and lock as attempts made one after another do,
            // and none is compared past the count.
            S::Transaction tx(storage_, true);
            const qint64 t = storage_.now();
            lane = failureLane(user->objectId, deviceKey);
            const Failures failures = failuresOf(user->objectId, lane);
            // Waiting never opens a locked lane: the words say what does.
            if (failures.count >= kFailuresBeforeLock)
                return Error(Error::TooManyTries, QString::fromUtf8(texts::kAccountLocked));
            if (failures.count >= kFailuresBeforeDelay && t < failures.lastMs + delayAfterFailures(failures.count))
                return Error::make(Error::TooManyTries);
            countFailure(user->objectId, lane, t);
            hash = passwordHashOf(user->objectId);
            tx.commit();
        }
        if (beforePasswordCheck_) beforePasswordCheck_();
        if (hash.isEmpty() || !checkPassword(hash, password)) return Error::make(Error::WrongPassword);
        S::Transaction tx(storage_, true);
        // A reset may have committed while the password was compared: it
        // ended only the sessions there were then. The password checked is
        // the account's no longer, so this attempt is the wrong password it
        // now is: no session, no device remembered, no lane cleared.
        if (passwordHashOf(user->objectId) != hash) return Error::make(Error::WrongPassword);
        const qint64 t = storage_.now();
        // Only the lane it came by: the owner's phone clearing the common lane
        // would give a stranger's device its guesses again.
        clearFailures(user->objectId, lane);
        rememberDevice(user->objectId, deviceKey);
        result->sessionToken = newSession(user->objectId, t);
        result->user = *user;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::logOut(const QString& sessionToken) {
    if (sessionToken.isEmpty()) return {};
    try {
        S::Transaction tx(storage_, true);
        const QString tokenHash = S::hashToken(sessionToken);
        SQLite::Statement q(storage_.db(), "DELETE FROM sessions WHERE token_hash = ?");
        q.bind(1, S::utf8(tokenHash));
        q.exec();
        // Whatever the session opened elsewhere (a chat) ends with it, or a
        // copy of it that stays open would outlive the sign-out, and the
        // password resets after it, which name only the sessions they find.
        if (sessionsEnded_)
            if (Error e = sessionsEnded_(storage_.db(), {{tokenHash}, {}})) return e;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::requestSmsCode(const QString& phone, const QString& deviceKey) {
    if (!isMobileNumber(phone)) return Error::make(Error::InvalidMobile);
    try {
        S::Transaction tx(storage_, true);
        // A number with an account signs up no second one: send it nothing.
        if (numberHasAccount(phone)) return Error::make(Error::UsernameTaken);
        if (Error e = sendCode(phone, "verify", {}, storage_.now(), deviceKey)) return e;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::requestPasswordReset(const QString& phone, const QString& deviceKey) {
    if (!isMobileNumber(phone)) return Error::make(Error::InvalidMobile);
    try {
        S::Transaction tx(storage_, true);
        const auto user = userByKey("mobilePhoneNumber", phone);
        if (!user) return Error::make(Error::NoSuchUser);
        const bool ownDevice = isKnownDevice(user->objectId, deviceKey);
        if (Error e = sendCode(phone, "reset", user->objectId, storage_.now(), deviceKey, ownDevice)) return e;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::verifySmsCode(const QString& phone, const QString& code, const QString& deviceKey) {
    auto& db = storage_.db();
    try {
        S::Transaction tx(storage_, true);
        const qint64 t = storage_.now();
        // A code verifies only on the device that asked for it.
        SQLite::Statement q(db,
            "SELECT id, code_hash, salt, tries FROM sms_codes WHERE phone = ? AND purpose = 'verify' "
            "AND used = 0 AND created >= ? AND device = ? ORDER BY id DESC LIMIT 1");
        q.bind(1, S::utf8(phone));
        q.bind(2, int64_t(t - kCodeLifetimeMs));
        q.bind(3, S::utf8(deviceTag(deviceKey)));
        if (!q.executeStep()) return Error::make(Error::CodeWrongOrExpired);
        const qint64 id = q.getColumn(0).getInt64();
        const QString hash = S::text(q.getColumn(1));
        const QByteArray salt(static_cast<const char*>(q.getColumn(2).getBlob()), q.getColumn(2).getBytes());
        const int tries = q.getColumn(3).getInt();
        q.reset();
        if (tries >= kMaximumCodeTries) return Error::make(Error::TooManyTries);
        if (S::hashWithSalt(code, salt) != hash) {
            SQLite::Statement u(db, "UPDATE sms_codes SET tries = tries + 1 WHERE id = ?");
            u.bind(1, int64_t(id));
            u.exec();
            tx.commit();
            return Error::make(tries + 1 >= kMaximumCodeTries ? Error::TooManyTries
                                                             : Error::CodeWrongOrExpired);
        }
        SQLite::Statement used(db, "UPDATE sms_codes SET used = 1 WHERE id = ?");
        used.bind(1, int64_t(id));
        used.exec();
        SQLite::Statement v(db, "INSERT OR REPLACE INTO verified_phones (phone, verified, device) VALUES (?, ?, ?)");
        v.bind(1, S::utf8(phone));
        v.bind(2, int64_t(t));
        v.bind(3, S::utf8(deviceTag(deviceKey)));
        v.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::resetPassword(const QString& code, const QString& newPassword,
                                   const QString& phone, const QString& deviceKey) {
    if (newPassword.isEmpty()) return Error::make(Error::EmptyPassword);
    if (newPassword.size() < kMinimumPasswordLength) return Error::make(Error::PasswordTooShort);
    // A code alone names no account: checking it against every account's
    // codes would let one guess count against (and try) them all.
    if (phone.isEmpty()) return Error::make(Error::CodeWrongOrExpired);
    const QString hash = hashPassword(newPassword, fastPasswordHashing_);
    if (hash.isEmpty()) return Error::make(Error::ServiceError);
    auto& db = storage_.db();
    try {
        S::Transaction tx(storage_, true);
        const qint64 t = storage_.now();
        // A code resets only on the device that asked for it, as a sign-up
        // code verifies: another device's guesses find no code to spend.
        SQLite::Statement q(db,
            "SELECT id, user_id, code_hash, salt, tries FROM sms_codes WHERE purpose = 'reset' "
            "AND used = 0 AND created >= ? AND phone = ? AND device = ? ORDER BY id DESC LIMIT 1");
        q.bind(1, int64_t(t - kCodeLifetimeMs));
        q.bind(2, S::utf8(phone));
        q.bind(3, S::utf8(deviceTag(deviceKey)));
        if (!q.executeStep()) return Error::make(Error::CodeWrongOrExpired);
        const CodeRow c{q.getColumn(0).getInt64(), S::text(q.getColumn(1)), S::text(q.getColumn(2)),
                        QByteArray(static_cast<const char*>(q.getColumn(3).getBlob()), q.getColumn(3).getBytes()),
                        q.getColumn(4).getInt()};
        q.reset();
        if (c.tries >= kMaximumCodeTries) return Error::make(Error::TooManyTries);
        if (S::hashWithSalt(code, c.salt) != c.hash) {
            // A wrong code spends only a try at that code. Anyone may ask for
            // a number's reset codes, so counting guesses at them against the
            // account's sign-in would let a stranger lock the owner out; the
            // codes a number gets a day and their tries bound the guesses.
            SQLite::Statement u(db, "UPDATE sms_codes SET tries = tries + 1 WHERE id = ?");
            u.bind(1, int64_t(c.id));
            u.exec();
            tx.commit();
            return Error::make(c.tries + 1 >= kMaximumCodeTries ? Error::TooManyTries : Error::CodeWrongOrExpired);
        }
        SQLite::Statement u(db, "UPDATE credentials SET password_hash = ? WHERE user_id = ?");
        u.bind(1, S::utf8(hash));
        u.bind(2, S::utf8(c.userId));
        u.exec();
        // A new password ends every session of the account and opens it again,
        // and with them whatever they opened elsewhere.
        QStringList ended;
        SQLite::Statement held(db, "SELECT token_hash FROM sessions WHERE user_id = ?");
        held.bind(1, S::utf8(c.userId));
        while (held.executeStep()) ended << S::text(held.getColumn(0));
        held.reset();
        SQLite::Statement sessions(db, "DELETE FROM sessions WHERE user_id = ?");
        sessions.bind(1, S::utf8(c.userId));
        sessions.exec();
        // Every session of the account ends, and with them whatever was
        // opened under its name elsewhere, even with a session's credential
        // that a sign-out ended earlier.
        if (sessionsEnded_) {
            const std::optional<StoredRecord> account = storage_.loadRecord("_user", c.userId);
            const QString name = account ? account->data.value("username").toString() : QString();
            if (Error e = sessionsEnded_(db, {ended, name})) return e;
        }
        SQLite::Statement used(db, "UPDATE sms_codes SET used = 1 WHERE purpose = 'reset' AND user_id = ?");
        used.bind(1, S::utf8(c.userId));
        used.exec();
        clearEveryLane(c.userId);
        // Whoever signed in with the old password keeps no lane or reset
        // codes of its own: every other device is a stranger again until it
        // signs in with the new one.
        SQLite::Statement forget(db, "DELETE FROM account_devices WHERE user_id = ? AND device <> ?");
        forget.bind(1, S::utf8(c.userId));
        forget.bind(2, S::utf8(deviceTag(deviceKey)));
        forget.exec();
        // The device that reset has shown it holds the number: it is one of
        // the account's own from now on, with its own lane, which a stranger
        // filling the common lane again cannot reach.
        rememberDevice(c.userId, deviceKey);
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error UserAccounts::unlockAsService(const QString& phone, Unlocked* unlocked) {
    *unlocked = {};
    auto& db = storage_.db();
    try {
        S::Transaction tx(storage_, true);
        const QString number = countedNumber(phone);
        std::optional<StoredRecord> user;
        for (const QString& spelling : spellingsOf(number))
            if ((user = userByKey("mobilePhoneNumber", spelling)) || (user = userByKey("username", spelling))) break;
        if (!user) return Error::make(Error::NoSuchUser);
        SQLite::Statement lanes(db,
            "SELECT count FROM sign_in_failures WHERE user_id = ? "
            "UNION ALL SELECT count FROM device_sign_in_failures WHERE user_id = ?");
        lanes.bind(1, S::utf8(user->objectId));
        lanes.bind(2, S::utf8(user->objectId));
        while (lanes.executeStep()) {
            const int count = lanes.getColumn(0).getInt();
            if (count <= 0) continue;
            ++unlocked->lanes;
            unlocked->lockedLanes += count >= kFailuresBeforeLock;
            unlocked->wrongPasswords += count;
        }
        lanes.reset();
        clearEveryLane(user->objectId);
        // The sends stay in the outbox and still count for the minute between
        // sends and for the devices that asked; only the number's day starts again.
        SQLite::Statement codes(db,
            "UPDATE sms_outbox SET lane = 'cleared' WHERE number = ? AND sent > ? AND lane <> 'cleared'");
        codes.bind(1, S::utf8(number));
        codes.bind(2, int64_t(storage_.now() - kDayMs));
        unlocked->codes = codes.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        *unlocked = {};
        return S::serviceError(e);
    }
}

Error UserAccounts::smsOutbox(const QString& phone, QList<SmsMessage>* messages) {
    messages->clear();
    try {
        SQLite::Statement q(storage_.db(), phone.isEmpty()
            ? "SELECT phone, code, purpose, sent FROM sms_outbox ORDER BY id"
            : "SELECT phone, code, purpose, sent FROM sms_outbox WHERE number = ? ORDER BY id");
        if (!phone.isEmpty()) q.bind(1, S::utf8(countedNumber(phone)));
        while (q.executeStep())
            *messages << SmsMessage{S::text(q.getColumn(0)), S::text(q.getColumn(1)), S::text(q.getColumn(2)),
                                    q.getColumn(3).getInt64()};
        return {};
    } catch (const std::exception& e) {
        messages->clear();
        return S::serviceError(e);
    }
}

}  // namespace backend
