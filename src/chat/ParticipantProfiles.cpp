#include "chat/ParticipantProfiles.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <optional>

#include "background/BackgroundPriority.h"
#include "backend/Client.h"
#include "backend/StoredQuery.h"
#include "chat/ChatTexts.h"
#include "chat/ChatUser.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"

namespace mirvale {

// The helpers carry the file's name, so no other file's local names meet them.
namespace participantprofiles {

// How often a waiting worker checks whether the application is going away.
constexpr int kWaitSliceMs = 50;
// Ids named in one query, and rows in one answer: the most the service answers at once.
constexpr int kIdsPerQuery = backend::StoredQuery::kMaximumLimit;
constexpr int kRowsPerPage = backend::StoredQuery::kMaximumLimit;

// Counts the cancellations: a lookup asked for before the last one gives up.
std::atomic<quint64>& cancellations() {
    static std::atomic<quint64> count{0};
    return count;
}

bool cancelledSince(quint64 asked) { return cancellations().load() != asked; }

// What a profile row says of a participant.
struct Profile {
    QString userId;
    QString name;
    QUrl avatar;
};

// The keys of one profile class.
struct ProfileKeys {
    const char* className;
    const char* userObject;
    const char* name;
    const char* headImage;
};

constexpr ProfileKeys kDoctorKeys{keys::doctor::kClass, keys::doctor::kUserObject, keys::doctor::kName,
                                  keys::doctor::kHeadImage};
constexpr ProfileKeys kPatientKeys{keys::patient::kClass, keys::patient::kUserObject, keys::patient::kName,
                                   keys::patient::kHeadImage};

// One answer of the service: the rows, and the records they include.
using Page = backend::QueryResult;

// The client id a row of one lookup speaks for, or none.
using RowId = QString (*)(const backend::StoredRecord& row, const Page& page);

// What the service answered, by client id: a profile, or nobody (no value).
struct Cache {
    std::mutex mutex;
    // Moves on at every forget: lookups started before keep nothing.
    quint64 generation = 0;
    QHash<QString, std::optional<Profile>> known;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

std::mutex& runnerMutex() {
    static std::mutex mutex;
    return mutex;
}

ProfileQueryRunner& runnerSlot() {
    static ProfileQueryRunner runner;
    return runner;
}

ProfileQueryRunner currentRunner() {
    std::lock_guard lock(runnerMutex());
    if (runnerSlot()) return runnerSlot();
    // The lookups stand alone: they need no order with the app's other requests.
    return [](const backend::Query& query, backend::RecordsCallback callback) {
        if (backend::Client* client = backend::Client::defaultClient())
            client->findRecordsAlongside(query, std::move(callback));
        else if (callback)
            callback({}, backend::Error::make(backend::Error::NotSetUp));
    };
}

// Lookups asked for on the GUI thread run here, one batch after the other.
QThreadPool& guiCallWorker() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One query, waited for on this (non-GUI) thread. Nothing when it failed, or
// when its answer can no longer come because the application is going away,
// or when the lookups were cancelled. The rows come as the service keeps
// them, and are read and freed here.
std::optional<Page> findAndWait(const ProfileQueryRunner& run, const backend::Query& query, quint64 asked) {
    if (cancelledSince(asked)) return std::nullopt;
    struct Answer {
        QSemaphore ready;
        std::optional<Page> page;
    };
    // Shared with the callback: an answer arriving after we gave up touches nothing of ours.
    auto answer = std::make_shared<Answer>();
    run(query, [answer](const Page& page, const backend::Error& error) {
        if (!error) answer->page = page;
        answer->ready.release();
    });
    while (!answer->ready.tryAcquire(1, kWaitSliceMs)) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown() || cancelledSince(asked))
            return std::nullopt;
    }
    return std::move(answer->page);
}

// A field as the rows hold it: keys as views, as thousands of rows are read.
QJsonValue field(const backend::StoredRecord& row, const char* key) { return row.data.value(QLatin1StringView(key)); }

bool isPresent(const QJsonValue& value) { return !value.isUndefined() && !value.isNull(); }

// A stored pointer ({"__type": "Pointer", ...}) as an object, or an empty one.
QJsonObject pointerIn(const QJsonValue& value) {
    QJsonObject pointer = value.toObject();
    if (pointer.value(QLatin1StringView("__type")).toString() != QLatin1StringView("Pointer")) return {};
    return pointer;
}

// The record a stored pointer names, when the answer includes it.
const backend::StoredRecord* includedRecord(const QJsonValue& value, const Page& page) {
    const QJsonObject pointer = pointerIn(value);
    if (pointer.isEmpty()) return nullptr;
    const auto it = page.included.constFind(pointer.value(QLatin1StringView("className")).toString() + u'/' +
                                            pointer.value(QLatin1StringView("objectId")).toString());
    return it == page.included.constEnd() ? nullptr : &*it;
}

Profile profileFromRow(const backend::StoredRecord& row, const ProfileKeys& keys) {
    Profile profile;
    if (const QJsonObject user = pointerIn(field(row, keys.userObject)); !user.isEmpty())
        profile.userId = user.value(QLatin1StringView("objectId")).toString();
    if (const QJsonValue name = field(row, keys.name); name.isString()) profile.name = name.toString();
    if (const QJsonObject file = field(row, keys.headImage).toObject();
        file.value(QLatin1StringView("__type")).toString() == QLatin1StringView("File")) {
        const QString url = file.value(QLatin1StringView("url")).toString();
        if (!url.isEmpty()) profile.avatar = QUrl(url);
    }
    return profile;
}

// A doctor's row speaks for its number: the service shows the number only
// when it is its owner's user name.
QString doctorsId(const backend::StoredRecord& row, const Page&) {
    return field(row, keys::doctor::kPhoneNumber).toString();
}

bool hasOwner(const backend::StoredRecord& row) { return isPresent(field(row, keys::patient::kUserObject)); }

// A patient's profile speaks for the user name of its owner's account (the
// row comes with its owner), never for the number it holds: that is the
// visiting person's, which the patient writes itself, so it may be anyone's.
QString patientAccountsId(const backend::StoredRecord& row, const Page& page) {
    if (!hasOwner(row)) return {};
    const backend::StoredRecord* user = includedRecord(field(row, keys::patient::kUserObject), page);
    if (!user) return {};
    return field(*user, keys::user::kUsername).toString();
}

// A profile found by the number it holds speaks for that number only when its
// owner's account has it as user name (most patients visit for themselves),
// or when it has no owner: the service's own, whose chat id is its number.
QString patientNumbersId(const backend::StoredRecord& row, const Page& page) {
    const QString number = field(row, keys::patient::kPatientPhoneNumber).toString();
    if (!hasOwner(row)) return number;
    return patientAccountsId(row, page) == number ? number : QString();
}

// Each wanted id's first row in the service's order, page after page until
// every id has one or a page comes back short. False when a query failed.
bool firstRowsById(const ProfileQueryRunner& run, const backend::Query& query, const ProfileKeys& keys, RowId idOf,
                   const QSet<QString>& wanted, QHash<QString, Profile>* found, quint64 asked) {
    int skip = 0;
    int left = int(wanted.size());
    for (;;) {
        backend::Query page = query;
        page.setLimit(kRowsPerPage).setSkip(skip);
        const std::optional<Page> answer = findAndWait(run, page, asked);
        if (!answer) return false;
        const QList<backend::StoredRecord>* rows = &answer->rows;
        for (const backend::StoredRecord& row : *rows) {
            const QString id = idOf(row, *answer);
            if (id.isEmpty() || !wanted.contains(id) || found->contains(id)) continue;
            found->insert(id, profileFromRow(row, keys));
            --left;
        }
        // A full page may leave rows for later pages; they matter only to ids without one yet.
        if (rows->size() < kRowsPerPage || left == 0) return true;
        skip += int(rows->size());
    }
}

// Looks the ids up: doctors first, then patients for the rest: by the number
// their profiles hold (an index look-up), then by their accounts for the ids
// still left (a profile holding another person's number). `shown`
// receives what each id is shown as (an id left out is shown bare); `sure`
// what the service answered for certain, to be kept: after a failed query an
// id may have been missed, so it is asked again next time.
void lookUpChunk(const ProfileQueryRunner& run, const QStringList& ids, QHash<QString, std::optional<Profile>>* shown,
                 QHash<QString, std::optional<Profile>>* sure, quint64 asked) {
    QHash<QString, Profile> doctors;
    backend::ValueList numbers;
    for (const QString& id : ids) numbers.append(id);
    backend::Query doctorQuery(QString::fromUtf8(keys::doctor::kClass));
    doctorQuery.whereKeyContainedIn(QString::fromUtf8(keys::doctor::kPhoneNumber), numbers);
    // A failed doctor query is no reason not to find the patients.
    const bool doctorsAnswered = firstRowsById(run, doctorQuery, kDoctorKeys, &doctorsId,
                                               QSet<QString>(ids.begin(), ids.end()), &doctors, asked);
    QStringList rest;
    for (const QString& id : ids) {
        if (!doctors.contains(id)) {
            rest.append(id);
            continue;
        }
        shown->insert(id, doctors.value(id));
        sure->insert(id, doctors.value(id));
    }
    if (rest.isEmpty()) return;
    QHash<QString, Profile> patients;
    bool patientsAnswered = true;
    const struct {
        std::optional<backend::Query> (*query)(const QStringList&);
        RowId idOf;
    } patientLookups[] = {{&RecordQueries::patientsWithChatIds, &patientNumbersId},
                          {&RecordQueries::patientsOfChatIds, &patientAccountsId}};
    for (const auto& lookup : patientLookups) {
        QStringList left;
        for (const QString& id : rest)
            if (!patients.contains(id)) left.append(id);
        if (left.isEmpty()) break;
        const std::optional<backend::Query> query = lookup.query(left);
        if (!query) break;
        if (!firstRowsById(run, *query, kPatientKeys, lookup.idOf, QSet<QString>(left.begin(), left.end()), &patients,
                           asked))
            patientsAnswered = false;
    }
    for (const QString& id : rest) {
        const std::optional<Profile> profile =
            patients.contains(id) ? std::optional<Profile>(patients.value(id)) : std::nullopt;
        shown->insert(id, profile);
        // Without the doctors' answer a patient's number might still be a doctor's.
        if (doctorsAnswered && (profile || patientsAnswered)) sure->insert(id, profile);
    }
}

chatkit::ParticipantPtr participantFor(const QString& clientId, const std::optional<Profile>& profile) {
    if (!profile) return ChatUser::userWithClientId(clientId);
    return ChatUser::userWithUserId(profile->userId, profile->name, profile->avatar, clientId);
}

// One query at a time: the next starts once the previous one has answered.
// A cancelled batch stops before its next query and says so, with no list.
void lookUpAll(const QStringList& clientIds, const chatkit::ProfilesCompletion& completion, quint64 asked) {
    const ProfileQueryRunner run = currentRunner();
    Cache& kept = cache();
    QHash<QString, std::optional<Profile>> known;
    quint64 generation = 0;
    QStringList missing;
    {
        std::lock_guard lock(kept.mutex);
        generation = kept.generation;
        QSet<QString> listed;
        for (const QString& id : clientIds) {
            // An empty id names nobody (and would match every row without a number).
            if (id.isEmpty() || listed.contains(id)) continue;
            listed.insert(id);
            const auto it = kept.known.constFind(id);
            if (it != kept.known.constEnd())
                known.insert(id, *it);
            else
                missing.append(id);
        }
    }
    QHash<QString, std::optional<Profile>> sure;
    for (qsizetype from = 0; from < missing.size() && !cancelledSince(asked); from += kIdsPerQuery)
        lookUpChunk(run, missing.mid(from, kIdsPerQuery), &known, &sure, asked);
    if (cancelledSince(asked)) {
        if (completion) completion({}, chattexts::setupError(chattexts::kLookupsCancelled));
        return;
    }
    if (!sure.isEmpty()) {
        std::lock_guard lock(kept.mutex);
        if (kept.generation == generation) kept.known.insert(sure);
    }

    // One participant of its own per id, duplicates included, in id order.
    QList<chatkit::ParticipantPtr> result;
    result.reserve(clientIds.size());
    for (const QString& id : clientIds) result.append(participantFor(id, known.value(id)));
    if (completion) completion(result, realtime::Error::none());
}

}  // namespace participantprofiles

void setProfileQueryRunner(ProfileQueryRunner runner) {
    std::lock_guard lock(participantprofiles::runnerMutex());
    participantprofiles::runnerSlot() = std::move(runner);
}

void forgetParticipantProfiles() {
    participantprofiles::Cache& kept = participantprofiles::cache();
    std::lock_guard lock(kept.mutex);
    ++kept.generation;
    kept.known.clear();
}

void fetchParticipantProfiles(const QStringList& clientIds, chatkit::ProfilesCompletion completion) {
    if (clientIds.isEmpty()) {
        if (completion) completion({}, chattexts::setupError(chattexts::kUserIdsNil));
        return;
    }
    const quint64 asked = participantprofiles::cancellations().load();
    if (participantprofiles::onGuiThread()) {
        participantprofiles::guiCallWorker().start([clientIds, completion, asked] {
            // Sorting the answers out gives way to the GUI thread.
            background::applyBackgroundPriority();
            participantprofiles::lookUpAll(clientIds, completion, asked);
        });
        return;
    }
    participantprofiles::lookUpAll(clientIds, completion, asked);
}

void cancelParticipantProfileLookups() {
    ++participantprofiles::cancellations();
    // Lookups asked for on this thread run on the provider's own worker; a
    // cancelled one stops within a wait slice. Answers to its last query come
    // here, so hand them over while waiting.
    while (!participantprofiles::guiCallWorker().waitForDone(5))
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

}  // namespace mirvale
