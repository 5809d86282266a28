/*
 * Keeps the signed-in user and the doctor record in one shared context, and mirrors that record
 * into a local store. Writes go through storedFormOf, which drops secrets and the chat group's
 * patient list. storedUserId_ and storedSnapshot_ remember the last row read or written, so
 * repeated sets of the same record skip the store. setCurrentUserInformation is where every change
 * lands: the network refresh and the fallback read path both end there, and it writes the record
 * and then emits currentUserInformationChanged. joinGroupChat and saveInstallationInfo read the
 * record as it stands, so they only see a record once one has been set.
 */
#include "shell/VARQAPPContext.h"

#include <QJsonArray>
#include <QPointer>

#include "backend/Client.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "chat/ChatServiceSetup.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/RDataBaseAgent.h"

namespace mirvale {

// Secrets never go into the local file, at whatever depth a user record sits.
QJsonValue VARQAPPContext::withoutSecrets(const QJsonValue& value) {
    // Objects go to the object overload, arrays are rebuilt element by element, and scalars come
    // back as they are.
    if (value.isObject()) return withoutSecrets(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const auto& element : value.toArray()) out.append(withoutSecrets(element));
        return out;
    }
    return value;
}

// Taken by value, so the caller's object is untouched. Keys are removed at this level, then every
// remaining value is cleaned recursively: {"a":{"sessionToken":"x"}} loses the nested token too.
QJsonObject VARQAPPContext::withoutSecrets(QJsonObject object) {
    object.remove(QString::fromUtf8(keys::user::kPassword));
    object.remove(QStringLiteral("sessionToken"));
    for (auto it = object.begin(); it != object.end(); ++it) *it = withoutSecrets(it.value());
    return object;
}

// The copies reuse the original's id, timestamps and ACL through applyServerData, so the copy
// encodes the same as the original apart from the dropped key.
backend::ObjectPtr VARQAPPContext::withoutGroupPatients(const backend::ObjectPtr& record) {
    const QString groupKey = QString::fromUtf8(keys::doctor::kInChatGroup);
    const QString patientsKey = QString::fromUtf8(keys::chatgroup::kHasUsers);
    const backend::ObjectPtr group = pointedRecord(record, keys::doctor::kInChatGroup);
    if (!group || !group->containsKey(patientsKey)) return record;
    backend::ValueMap groupFields = group->dictionary();
    groupFields.remove(patientsKey);
    auto groupCopy = std::make_shared<backend::Object>(group->className());
    groupCopy->applyServerData(group->objectId(), group->createdAt(), group->updatedAt(), groupFields, group->acl());
    backend::ValueMap fields = record->dictionary();
    fields.insert(groupKey, backend::Value(backend::ObjectPtr(groupCopy)));
    auto copy = std::make_shared<backend::Object>(record->className());
    copy->applyServerData(record->objectId(), record->createdAt(), record->updatedAt(), fields, record->acl());
    return copy;
}

// A null record stores as an empty object.
QJsonObject VARQAPPContext::storedFormOf(const backend::ObjectPtr& record) {
    if (!record) return {};
    return withoutSecrets(withoutGroupPatients(record)->dictionaryForObject());
}

// The read-back path reduces the group in the JSON itself, without decoding it into objects first.
QJsonObject VARQAPPContext::storedFormOf(QJsonObject snapshot) {
    const QString groupKey = QString::fromUtf8(keys::doctor::kInChatGroup);
    const QString patientsKey = QString::fromUtf8(keys::chatgroup::kHasUsers);
    const auto group = snapshot.find(groupKey);
    if (group != snapshot.end() && group->isObject() && group->toObject().contains(patientsKey)) {
        QJsonObject reduced = group->toObject();
        reduced.remove(patientsKey);
        *group = reduced;
    }
    return withoutSecrets(std::move(snapshot));
}

// A null record gives nullptr; otherwise the result is whatever the key's value gives when
// converted to an object.
backend::ObjectPtr VARQAPPContext::pointedRecord(const backend::ObjectPtr& record, const char* key) {
    return record ? record->objectForKey(QString::fromUtf8(key)).toObject() : nullptr;
}

VARQAPPContext::VARQAPPContext(RDataBaseAgent* store, QObject* parent)
    : QObject(parent), store_(store) {}

VARQAPPContext::~VARQAPPContext() = default;

// Function-local static, built on first use with no store, so it falls back to the process store.
VARQAPPContext& VARQAPPContext::sharedAppContext() {
    static VARQAPPContext context;
    return context;
}

// A null store_ means the process-wide agent.
RDataBaseAgent& VARQAPPContext::store() { return store_ ? *store_ : RDataBaseAgent::shareInstance(); }

// The client is asked only while the field is empty; after that the cached user is returned, even
// if the client's user changes.
backend::ObjectPtr VARQAPPContext::currentUser() {
    if (!currentUser_) {
        if (auto* client = backend::Client::defaultClient()) currentUser_ = client->currentUser();
    }
    return currentUser_;
}

void VARQAPPContext::setCurrentUser(const backend::ObjectPtr& user) { currentUser_ = user; }

// The signal comes last, so listeners see a record that has already been written to the store.
void VARQAPPContext::setCurrentUserInformation(const backend::ObjectPtr& record) {
    currentUserInformation_ = record;
    syncUserInformationToDB();
    emit currentUserInformationChanged();
}

// With no current user the id is a null QString, which never takes the early return below.
void VARQAPPContext::syncUserInformationToDB() {
    const QString userId = currentUser_ ? currentUser_->objectId() : QString();
    std::optional<QJsonObject> snapshot;
    if (currentUserInformation_) snapshot = storedFormOf(currentUserInformation_);
    // Skips the write when the same user's identical snapshot was the last one stored.
    if (!userId.isNull() && snapshot && userId == storedUserId_ && *snapshot == storedSnapshot_) return;
    // The cache moves only when the store reports the write; after a refusal, the next call tries
    // again.
    if (store().insertPersonInfoUserObjectId(userId, snapshot)) {
        storedUserId_ = userId;
        storedSnapshot_ = *snapshot;
    }
}

void VARQAPPContext::syncUserInformationFromDB() {
    backend::ObjectPtr user;
    // The client's persisted user is preferred, with currentUser_ as the fallback when the client
    // has none.
    if (auto* client = backend::Client::defaultClient()) user = client->currentUser();
    if (!user) user = currentUser_;
    backend::ObjectPtr record;
    std::optional<QJsonObject> snapshot;
    // A user with an empty id is not looked up, so the record stays null.
    if (user && !user->objectId().isEmpty()) snapshot = store().selectPersonInfoUserObjectId(user->objectId());
    if (snapshot) {
        const QJsonObject stored = storedFormOf(*snapshot);
        record = backend::Object::objectWithDictionary(stored);
        // The row as read is what the store holds: the record is not encoded
        // again to find that out. A row of an earlier shape is rewritten once,
        // from the text already at hand.
        if (record && user == currentUser_) {
            currentUserInformation_ = record;
            // An equal reduced form means the row is already in the current shape; only a changed
            // row costs a write, and only a successful write updates the cache.
            if (stored == *snapshot || store().insertPersonInfoUserObjectId(user->objectId(), stored)) {
                storedUserId_ = user->objectId();
                storedSnapshot_ = stored;
            }
            emit currentUserInformationChanged();
            return;
        }
    }
    setCurrentUserInformation(record);
}

void VARQAPPContext::syncUserInformationFromNetwork(std::function<void(bool)> completion) {
    auto* client = backend::Client::defaultClient();
    // Without a user the query would ask for records that have no owner.
    if (!client || !currentUser_) {
        if (completion) {
            // Queued, so even a refusal reaches the caller after this call has returned, the same
            // as a network reply would.
            QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
        }
        return;
    }
    // The context may be gone when the reply arrives; then nothing is set and the completion gets
    // false.
    QPointer<VARQAPPContext> self(this);
    client->findObjects(RecordQueries::doctorOfUser(currentUser_), [self, completion](const QList<backend::ObjectPtr>& rows,
                                                  const backend::Error& error) {
        // An empty result counts as a failure; with several rows, only the first is used.
        const bool ok = self && !error.isError() && !rows.isEmpty();
        if (ok) self->setCurrentUserInformation(rows.first());
        if (completion) completion(ok);
    });
}

void VARQAPPContext::joinGroupChat() {
    if (const auto department = pointedRecord(currentUserInformation_, keys::doctor::kInDepartment)) {
        // The department's conversation id is its gid field, read as a string.
        fetchConversation(department->objectForKey(QString::fromUtf8(keys::department::kGid)).toString());
    }
    if (const auto group = pointedRecord(currentUserInformation_, keys::doctor::kInChatGroup)) {
        const auto conversation = pointedRecord(group, keys::chatgroup::kConversation);
        // The group's conversation is a pointer, so its objectId is the conversation id; without
        // one, an empty id is passed on.
        fetchConversation(conversation ? conversation->objectId() : QString());
    }
}

void VARQAPPContext::fetchConversation(const QString& conversationId) {
    ChatServiceSetup::sharedInstance().fetchConversation(conversationId);
}

// Two steps: it clears the doctor key on every installation that points at this doctor, then
// points this device's installation at the doctor. The save results are ignored.
void VARQAPPContext::saveInstallationInfo() {
    auto* client = backend::Client::defaultClient();
    if (!client) return;
    const auto record = currentUserInformation_;
    const QString doctorKey = QString::fromUtf8(keys::installation::kDoctor);
    // The client may be destroyed before the queries return; each step checks the guard first.
    QPointer<backend::Client> guard(client);
    // The record and key are captured by value, so a record changed meanwhile does not affect the
    // binding.
    auto bindThisDevice = [guard, record, doctorKey] {
        if (!guard) return;
        const auto installation = guard->currentInstallation();
        if (!installation) return;
        if (record) installation->setObject(record, doctorKey);
        else installation->removeObjectForKey(doctorKey);
        guard->saveObject(installation, [](bool, const backend::Error&) {});
    };
    if (!record) {
        // No doctor: nothing elsewhere can point at it; only this device loses its key.
        bindThisDevice();
        return;
    }
    backend::Query query(QString::fromUtf8(keys::kInstallationClass));
    query.whereKeyEqualTo(doctorKey, record);
    client->findObjects(query, [guard, doctorKey, bindThisDevice](
                                   const QList<backend::ObjectPtr>& rows, const backend::Error&) {
        if (!guard) return;
        for (const auto& row : rows) row->removeObjectForKey(doctorKey);
        // This device is bound after the bulk save whatever its outcome, so clearing the others
        // never blocks it; if this device was among the rows, it gets the key back here.
        guard->saveAllObjects(rows, [bindThisDevice](bool, const backend::Error&) { bindThisDevice(); });
    });
}

// Only the presence of all four keys is checked, not their values.
bool VARQAPPContext::isBasicHeathInformationCompleted() const {
    const auto& r = currentUserInformation_;
    return r && r->containsKey(keys::patient::kName) && r->containsKey(keys::patient::kSex) &&
           r->containsKey(keys::patient::kBirthday) && r->containsKey(keys::patient::kIsMarried);
}

bool VARQAPPContext::isPainterInformationCompleted() const {
    const auto& r = currentUserInformation_;
    return r && r->containsKey(keys::patient::kPatientName) &&
           r->containsKey(keys::patient::kPatientIDNumber) &&
           r->containsKey(keys::patient::kPatientPhoneNumber);
}

}  // namespace mirvale
