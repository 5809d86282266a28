#include "chat/ParticipantProfiles.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <optional>

#include "backend/File.h"
#include "chat/ChatTexts.h"
#include "chat/ChatUser.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"

namespace mirvale {

// The helpers carry the file's name, so no other file's local names meet them.
namespace participantprofiles {

// How often a waiting worker checks whether the application is going away.
constexpr int kWaitSliceMs = 50;

// Counts the cancellations: a lookup asked for before the last one gives up.
std::atomic<quint64>& cancellations() {
    static std::atomic<quint64> count{0};
    return count;
}

bool cancelledSince(quint64 asked) { return cancellations().load() != asked; }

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
    return [](const backend::Query& query, backend::ArrayCallback callback) {
        query.findObjectsInBackground(std::move(callback));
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

// One query, waited for on this (non-GUI) thread. A failed query, or one whose
// answer can no longer come because the application is going away, has no rows.
QList<backend::ObjectPtr> findAndWait(const ProfileQueryRunner& run, const backend::Query& query, quint64 asked) {
    if (cancelledSince(asked)) return {};
    struct Answer {
        QSemaphore ready;
        QList<backend::ObjectPtr> rows;
    };
    // Shared with the callback: an answer arriving after we gave up touches nothing of ours.
    auto answer = std::make_shared<Answer>();
    run(query, [answer](const QList<backend::ObjectPtr>& objects, const backend::Error& error) {
        if (!error) answer->rows = objects;
        answer->ready.release();
    });
    while (!answer->ready.tryAcquire(1, kWaitSliceMs)) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown() || cancelledSince(asked)) return {};
    }
    return answer->rows;
}

chatkit::ParticipantPtr participantFromRow(const backend::ObjectPtr& row, const char* userObjectKey,
                                           const char* nameKey, const char* headImageKey, const QString& clientId) {
    QString userId;
    if (const backend::ObjectPtr user = row->objectForKey(QLatin1String(userObjectKey)).toObject())
        userId = user->objectId();
    const backend::Value name = row->objectForKey(QLatin1String(nameKey));
    QUrl avatar;
    if (const backend::FilePtr file = row->objectForKey(QLatin1String(headImageKey)).toFile())
        if (!file->url().isEmpty()) avatar = QUrl(file->url());
    return ChatUser::userWithUserId(userId, name.isUndefined() || name.isNull() ? QString() : name.toString(),
                                    avatar, clientId);
}

chatkit::ParticipantPtr lookUp(const ProfileQueryRunner& run, const QString& clientId, quint64 asked) {
    backend::Query doctors(QLatin1String(keys::doctor::kClass));
    doctors.whereKeyEqualTo(QLatin1String(keys::doctor::kPhoneNumber), clientId);
    QList<backend::ObjectPtr> rows = findAndWait(run, doctors, asked);
    if (!rows.isEmpty())
        return participantFromRow(rows.first(), keys::doctor::kUserObject, keys::doctor::kName,
                                  keys::doctor::kHeadImage, clientId);

    const std::optional<backend::Query> patients = RecordQueries::patientWithChatId(clientId);
    rows = patients ? findAndWait(run, *patients, asked) : QList<backend::ObjectPtr>();
    if (!rows.isEmpty())
        return participantFromRow(rows.first(), keys::patient::kUserObject, keys::patient::kName,
                                  keys::patient::kHeadImage, clientId);

    return ChatUser::userWithClientId(clientId);
}

// Strictly one id after the other: the next lookup starts once the previous
// one has its participant.
// A cancelled batch stops before its next id and says so, with no list.
void lookUpAll(const QStringList& clientIds, const chatkit::ProfilesCompletion& completion, quint64 asked) {
    const ProfileQueryRunner run = currentRunner();
    QList<chatkit::ParticipantPtr> result;
    result.reserve(clientIds.size());
    for (const QString& id : clientIds) {
        chatkit::ParticipantPtr participant = lookUp(run, id, asked);
        if (cancelledSince(asked)) {
            if (completion) completion({}, chattexts::setupError(chattexts::kLookupsCancelled));
            return;
        }
        result.append(std::move(participant));
    }
    if (completion) completion(result, realtime::Error::none());
}

}  // namespace participantprofiles

void setProfileQueryRunner(ProfileQueryRunner runner) {
    std::lock_guard lock(participantprofiles::runnerMutex());
    participantprofiles::runnerSlot() = std::move(runner);
}

void fetchParticipantProfiles(const QStringList& clientIds, chatkit::ProfilesCompletion completion) {
    if (clientIds.isEmpty()) {
        if (completion) completion({}, chattexts::setupError(chattexts::kUserIdsNil));
        return;
    }
    const quint64 asked = participantprofiles::cancellations().load();
    if (participantprofiles::onGuiThread()) {
        participantprofiles::guiCallWorker().start(
            [clientIds, completion, asked] { participantprofiles::lookUpAll(clientIds, completion, asked); });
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
