#pragma once

// Who may write what. The service side (the operator's tool) may write
// anything; clients follow this table:
//
//   class                         create                          change / delete
//   ----------------------------  ------------------------------  ---------------------------------
//   catalogues: GeneralDepartment, Hospital, Department, ChatGroup, News, RecommendNews, Agency
//                                 never                           never
//   _user                         only by sign-up                 own row; never password, username,
//                                                                 mobilePhoneNumber, mobilePhoneVerified;
//                                                                 no delete
//   DoctorInformation             signed in, userObject = self    own row (userObject = self), which
//                                                                 stays own; never approvalStatus,
//                                                                 inChatGroup
//   UserInformation, Members      signed in, userObject = self    owner: any key (UserInformation:
//                                                                 never type); others signed in:
//                                                                 only clearing newDocument; only the
//                                                                 service sets newDocument
//   Document                      signed in, and `doctor` is the  the same test on the stored row
//                                 user's DoctorInformation or
//                                 `owner` is a record of the user
//   Order                         signed in, `owner` is a record  the creator; never status, orderId,
//                                 of the user                     confirmedTime, confirmedDoctor
//   _installation                 anyone                          anyone; `doctor` may only be set to
//                                                                 the user's own DoctorInformation;
//                                                                 no delete
//   any other class               signed in                       the creator
//
// "A record of the user" is one whose `userObject` points to the user.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"

namespace backend {

class AccessRules {
public:
    using Lookup = std::function<std::optional<StoredRecord>(const QString& className,
                                                              const QString& objectId)>;

    explicit AccessRules(Lookup lookup) : lookup_(std::move(lookup)) {}

    // `existing` is the stored row for a change, nothing for a creation;
    // `creator` the user id that created the stored row.
    Error checkSave(const Actor& actor, const SaveOp& op, const std::optional<StoredRecord>& existing,
                    const QString& creator) const;
    Error checkDelete(const Actor& actor, const StoredRecord& existing, const QString& creator) const;

    static bool isCatalogueClass(const QString& className);

private:
    bool pointsToUser(const QJsonValue& pointer, const QString& userId) const;
    bool recordOfUser(const QJsonValue& pointer, const QString& userId) const;
    bool doctorOfUser(const QJsonValue& pointer, const QString& userId) const;
    Lookup lookup_;
};

}  // namespace backend
