#include "setup/ChatOpenings.h"

#include <QJsonObject>

#include <memory>
#include <mutex>

#include "backend/ServiceEngine.h"
#include "backend/StoredQuery.h"
#include "records/RecordKeys.h"

namespace mirvale {

QStringList ChatOpenings::conversationsOpenedTo(backend::ServiceEngine& engine, const QString& clientId) {
    using backend::StoredQuery;
    if (clientId.isEmpty()) return {};
    const auto equal = [](const char* key, const QJsonValue& value) {
        StoredQuery::Condition condition;
        condition.key = QString::fromUtf8(key);
        condition.value = value;
        return condition;
    };
    StoredQuery users;
    users.className = QString::fromUtf8(keys::kUserClass);
    users.conditions.append(equal(keys::user::kUsername, clientId));
    users.limit = 1;
    backend::QueryResult user;
    if (engine.find(backend::Actor::service(), users, &user) || user.rows.isEmpty()) return {};

    StoredQuery doctors;
    doctors.className = QString::fromUtf8(keys::doctor::kClass);
    doctors.conditions.append(equal(keys::doctor::kUserObject,
                                    QJsonObject{{"__type", "Pointer"},
                                                {"className", QString::fromUtf8(keys::kUserClass)},
                                                {"objectId", user.rows.first().objectId}}));
    // Only a doctor the service approved chats with its department and patients.
    doctors.conditions.append(equal(keys::doctor::kApprovalStatus, QString::fromUtf8(keys::doctor::kApproved)));
    backend::QueryResult found;
    if (engine.find(backend::Actor::service(), doctors, &found)) return {};

    const auto pointed = [](const backend::StoredRecord& record, const char* key) {
        return record.data.value(QString::fromUtf8(key)).toObject().value("objectId").toString();
    };
    QStringList opened;
    for (const backend::StoredRecord& doctor : found.rows) {
        backend::StoredRecord department;
        const QString departmentId = pointed(doctor, keys::doctor::kInDepartment);
        if (!departmentId.isEmpty() &&
            !engine.get(backend::Actor::service(), keys::department::kClass, departmentId, &department)) {
            const QString gid = department.data.value(QString::fromUtf8(keys::department::kGid)).toString();
            if (!gid.isEmpty()) opened.append(gid);
        }
        // Only the group's conversation: not its patients, who may be thousands.
        QJsonValue conversation;
        const QString groupId = pointed(doctor, keys::doctor::kInChatGroup);
        if (!groupId.isEmpty() &&
            !engine.fieldAsService(QString::fromUtf8(keys::chatgroup::kClass), groupId,
                                  QString::fromUtf8(keys::chatgroup::kConversation), &conversation)) {
            const QString id = conversation.toObject().value("objectId").toString();
            if (!id.isEmpty()) opened.append(id);
        }
    }
    opened.removeDuplicates();
    return opened;
}

realtime::OpenedConversations ChatOpenings::forService(const QString& dataDir) {
    // One connection for every client given this hook, opened on first use
    // (opening writes the schema, which would wake every session each time);
    // the clients ask from their own threads, one at a time.
    struct Shared {
        std::mutex mutex;
        std::unique_ptr<backend::ServiceEngine> engine;
    };
    auto shared = std::make_shared<Shared>();
    return [dataDir, shared](const QString& clientId) -> QStringList {
        std::lock_guard lock(shared->mutex);
        if (!shared->engine) {
            backend::Error error;
            shared->engine = backend::ServiceEngine::open(dataDir, &error);
            if (!shared->engine) return {};
        }
        return conversationsOpenedTo(*shared->engine, clientId);
    };
}

}  // namespace mirvale
