#include "records/RecordQueries.h"

#include "backend/Object.h"
#include "records/RecordKeys.h"

namespace mirvale {

backend::Query RecordQueries::doctorOfUser(const backend::ObjectPtr& user) {
    backend::Query query(QString::fromUtf8(keys::doctor::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::doctor::kUserObject), user)
        .includeKey(QString::fromUtf8(keys::doctor::kInDepartment))
        .includeKey(QString::fromUtf8(keys::doctor::kInHospital))
        .includeKey(QString::fromUtf8(keys::doctor::kInChatGroup));
    return query;
}

QString RecordQueries::chatGroupIdOf(const backend::ObjectPtr& doctor) {
    const auto group = doctor ? doctor->objectForKey(QString::fromUtf8(keys::doctor::kInChatGroup)).toObject() : nullptr;
    return group ? group->objectId() : QString();
}

}  // namespace mirvale
