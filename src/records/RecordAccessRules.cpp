#include "records/RecordAccessRules.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

#include "records/RecordKeys.h"

namespace mirvale {

// Helpers of this file only; a named namespace keeps them apart from other
// files' helpers in a combined build.
namespace record_access_rules {

using backend::ClassRules;
using backend::Error;
using backend::ReadAccess;
using backend::RuleContext;
using backend::SaveOp;
using backend::StoredRecord;

QString str(const char* s) { return QString::fromUtf8(s); }

Error forbidden() { return Error::make(Error::Forbidden); }
Error notSignedIn() { return Error::make(Error::NotSignedIn); }

QJsonValue valueAfter(const SaveOp& op, const std::optional<StoredRecord>& existing, const QString& key) {
    if (op.set.contains(key)) return op.set.value(key);
    if (op.removed.contains(key)) return QJsonValue::Undefined;
    return existing ? existing->data.value(key) : QJsonValue::Undefined;
}

bool touches(const SaveOp& op, const QString& key) { return op.set.contains(key) || op.removed.contains(key); }

bool isTruthy(const QJsonValue& v) {
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) return v.toDouble() != 0.0;
    return !(v.isNull() || v.isUndefined());
}

bool isAbsent(const QJsonValue& v) { return v.isNull() || v.isUndefined(); }

// `pointer` points to the caller's user.
bool pointsToMe(const RuleContext& c, const QJsonValue& pointer) {
    return c.isSignedIn() && RuleContext::isPointerTo(pointer, str(keys::kUserClass), c.userId());
}

// The record is the caller's: its userObject is the caller's user.
bool isMine(const RuleContext& c, const StoredRecord& record) {
    return pointsToMe(c, record.data.value(str(keys::doctor::kUserObject)));
}

// `pointer` names a record of the caller's.
bool pointsToMyRecord(const RuleContext& c, const QJsonValue& pointer) {
    if (!c.isSignedIn()) return false;
    const auto target = c.follow(pointer);
    return target && isMine(c, *target);
}

// The caller's user name: the number its account verified, its chat id.
const QString& myUsername(const RuleContext& c) {
    return c.remember<QString>("username", [&] {
        const auto user = c.isSignedIn() ? c.lookup(str(keys::kUserClass), c.userId()) : std::nullopt;
        return user ? user->data.value(str(keys::user::kUsername)).toString() : QString();
    });
}

// A number field that names a person holds only the writer's own number
// (clearing it is no claim).
bool claimsAnotherNumber(const RuleContext& c, const SaveOp& op, const char* key) {
    if (!op.set.contains(str(key))) return false;
    const QJsonValue value = op.set.value(str(key));
    if (value.isNull()) return false;
    return myUsername(c).isEmpty() || value != QJsonValue(myUsername(c));
}

// A profile's number is its owner's user name, or the record is the
// service's own (it has no owner), or it holds no number. The owners' user
// names a read asked for together (askOwnersNames) are not asked again.
bool numberIsOwners(const RuleContext& c, const StoredRecord& r, const char* numberKey) {
    const QJsonValue number = r.data.value(str(numberKey));
    const QJsonValue owner = r.data.value(str(keys::doctor::kUserObject));
    if (isAbsent(number) || isAbsent(owner)) return true;
    const auto& names = c.note<QHash<QString, QJsonValue>>(QStringLiteral("ownersNames"));
    if (const QString user = RuleContext::pointedId(owner, str(keys::kUserClass)); !user.isEmpty())
        if (const auto it = names.constFind(user); it != names.constEnd()) return *it == number;
    const auto user = c.follow(owner);
    return user && user->className == str(keys::kUserClass) &&
           user->data.value(str(keys::user::kUsername)) == number;
}

// Asks for the user names of the owners of a batch of doctor records (a
// lookup by number brings a thousand) in one go, for numberIsOwners: only
// the name of each, rather than each owner's whole row on its own. An owner
// that is not there is noted as having no name, which no number equals.
void askOwnersNames(const RuleContext& c, const QList<StoredRecord>& doctors) {
    // Only a signed-in caller is shown the number.
    if (!c.isSignedIn()) return;
    auto& names = c.note<QHash<QString, QJsonValue>>(QStringLiteral("ownersNames"));
    QStringList owners;
    for (const StoredRecord& doctor : doctors) {
        if (isAbsent(doctor.data.value(str(keys::doctor::kPhoneNumber)))) continue;
        const QString user =
            RuleContext::pointedId(doctor.data.value(str(keys::doctor::kUserObject)), str(keys::kUserClass));
        if (!user.isEmpty() && !names.contains(user)) owners << user;
    }
    if (owners.isEmpty()) return;
    const QHash<QString, QJsonValue> found = c.fieldOfEach(str(keys::kUserClass), owners, str(keys::user::kUsername));
    names.reserve(names.size() + owners.size());
    for (const QString& user : owners) names.insert(user, found.value(user, QJsonValue::Undefined));
}

// An account holds one profile of each kind. Asked afresh, not remembered:
// an earlier save of the same request may have just made one.
bool iHaveProfile(const RuleContext& c, const char* className, const char* userKey) {
    return !c.findEqual(str(className), str(userKey), RuleContext::pointer(str(keys::kUserClass), c.userId())).isEmpty();
}

// The caller's own doctor record, if any.
const std::optional<StoredRecord>& myDoctor(const RuleContext& c) {
    return c.remember<std::optional<StoredRecord>>("doctor", [&]() -> std::optional<StoredRecord> {
        if (!c.isSignedIn()) return std::nullopt;
        const auto rows = c.findEqual(str(keys::doctor::kClass), str(keys::doctor::kUserObject),
                                      RuleContext::pointer(str(keys::kUserClass), c.userId()));
        if (rows.isEmpty()) return std::nullopt;
        return rows.first();
    });
}

bool pointsToMyDoctor(const RuleContext& c, const QJsonValue& pointer) {
    const auto& doctor = myDoctor(c);
    return doctor && RuleContext::isPointerTo(pointer, str(keys::doctor::kClass), doctor->objectId);
}

bool iAmApproved(const RuleContext& c) {
    const auto& doctor = myDoctor(c);
    return doctor && doctor->data.value(str(keys::doctor::kApprovalStatus)).toString() == str(keys::doctor::kApproved);
}

// The chat group of the caller when the caller is an approved doctor: worked
// out once, as every row of a read asks.
const QString& myGroup(const RuleContext& c) {
    return c.remember<QString>("group", [&]() -> QString {
        if (!iAmApproved(c)) return {};
        return RuleContext::pointedId(myDoctor(c)->data.value(str(keys::doctor::kInChatGroup)),
                                      str(keys::chatgroup::kClass));
    });
}

// Whether `patient` (a UserInformation id) is in the caller's group. Asked of
// the group's member rows by index: reading the group would cost as much as
// the group is large, on every request.
bool isMyPatient(const RuleContext& c, const QString& patient) {
    if (patient.isEmpty()) return false;
    const QString group = myGroup(c);
    if (group.isEmpty()) return false;
    const auto& noted = c.note<QHash<QString, bool>>(QStringLiteral("patients"));
    if (const auto it = noted.constFind(patient); it != noted.constEnd()) return *it;
    return c.listHolds(str(keys::chatgroup::kClass), group, str(keys::chatgroup::kHasUsers),
                       RuleContext::pointer(str(keys::patient::kClass), patient));
}

// The caller's group's patients (their profile ids), read from the group's
// list whole: once for every read of the caller's that sees the same data.
const QSet<QString>& myGroupsPatients(const RuleContext& c) {
    return c.remember<QSet<QString>>("groupPatients", [&] {
        QSet<QString> members;
        const QString group = myGroup(c);
        if (const auto record = group.isEmpty() ? std::nullopt : c.lookup(str(keys::chatgroup::kClass), group))
            for (const QJsonValue& user : record->data.value(str(keys::chatgroup::kHasUsers)).toArray())
                if (const QString id = RuleContext::pointedId(user, str(keys::patient::kClass)); !id.isEmpty())
                    members.insert(id);
        return members;
    });
}

// Asks for a batch of profiles (the group's patients as an include brings
// them) which are in the caller's group, in one go, for isMyPatient. The
// account of a profile in the group is a patient's (isMyPatientUser), which
// spares asking again for the owners a lookup includes with its rows.
void askMyPatients(const RuleContext& c, const QList<StoredRecord>& profiles) {
    const QString group = myGroup(c);
    if (group.isEmpty() || profiles.isEmpty()) return;
    auto& noted = c.note<QHash<QString, bool>>(QStringLiteral("patients"));
    auto& users = c.note<QHash<QString, bool>>(QStringLiteral("patientUsers"));
    const auto note = [&](const StoredRecord& profile, bool inGroup) {
        noted.insert(profile.objectId, inGroup);
        if (!inGroup) return;
        const QString user =
            RuleContext::pointedId(profile.data.value(str(keys::patient::kUserObject)), str(keys::kUserClass));
        if (!user.isEmpty()) users.insert(user, true);
    };
    if (profiles.size() >= RecordAccessRules::kWholeGroupBatch) {
        // So many elements asked by index cost more than one parse of the
        // group's list.
        const QSet<QString>& members = myGroupsPatients(c);
        noted.reserve(noted.size() + profiles.size());
        for (const StoredRecord& profile : profiles) note(profile, members.contains(profile.objectId));
        return;
    }
    QList<QJsonValue> pointers;
    pointers.reserve(profiles.size());
    for (const StoredRecord& profile : profiles)
        pointers << RuleContext::pointer(str(keys::patient::kClass), profile.objectId);
    const QList<bool> held =
        c.listHoldsEach(str(keys::chatgroup::kClass), group, str(keys::chatgroup::kHasUsers), pointers);
    for (qsizetype i = 0; i < profiles.size(); ++i) note(profiles[i], held.value(i, false));
}

// Whether `user` (a backend user id) is the user of a patient of the caller's
// group: one of the user's profiles is in the group.
bool isMyPatientUser(const RuleContext& c, const QString& user) {
    if (user.isEmpty() || myGroup(c).isEmpty()) return false;
    const auto& noted = c.note<QHash<QString, bool>>(QStringLiteral("patientUsers"));
    if (const auto it = noted.constFind(user); it != noted.constEnd()) return *it;
    const auto profiles = c.findEqual(str(keys::patient::kClass), str(keys::patient::kUserObject),
                                      RuleContext::pointer(str(keys::kUserClass), user));
    return std::any_of(profiles.cbegin(), profiles.cend(),
                       [&](const StoredRecord& profile) { return isMyPatient(c, profile.objectId); });
}

bool isMyPatientUser(const RuleContext& c, const QJsonValue& userPointer) {
    return isMyPatientUser(c, RuleContext::pointedId(userPointer, str(keys::kUserClass)));
}

// Asks for a batch of accounts (the owners a lookup of profiles brings)
// which are users of a patient of the caller's group, in one go, for
// isMyPatientUser: their profiles are asked about together. An account
// already known to be one (the owner of a profile the request found in the
// group) is not asked about again.
void askMyPatientUsers(const RuleContext& c, const QList<StoredRecord>& users) {
    if (myGroup(c).isEmpty()) return;
    auto& noted = c.note<QHash<QString, bool>>(QStringLiteral("patientUsers"));
    QHash<QString, QStringList> profilesOf;
    QList<StoredRecord> profiles;
    for (const StoredRecord& user : users) {
        if (noted.value(user.objectId)) continue;
        const auto found = c.findEqual(str(keys::patient::kClass), str(keys::patient::kUserObject),
                                       RuleContext::pointer(str(keys::kUserClass), user.objectId));
        for (const StoredRecord& profile : found) profilesOf[user.objectId] << profile.objectId;
        profiles << found;
    }
    askMyPatients(c, profiles);
    const auto& patients = c.note<QHash<QString, bool>>(QStringLiteral("patients"));
    for (const StoredRecord& user : users) {
        if (noted.value(user.objectId)) continue;
        const QStringList of = profilesOf.value(user.objectId);
        noted.insert(user.objectId,
                     std::any_of(of.cbegin(), of.cend(), [&](const QString& id) { return patients.value(id); }));
    }
}

// A document's patient side: its owner (UserInformation) and its member.
bool documentOfMine(const RuleContext& c, const QJsonValue& owner, const QJsonValue& patient) {
    return pointsToMyRecord(c, owner) || pointsToMyRecord(c, patient);
}

bool documentOfMyPatient(const RuleContext& c, const QJsonValue& owner, const QJsonValue& patient) {
    if (isMyPatient(c, RuleContext::pointedId(owner, str(keys::patient::kClass)))) return true;
    const QString memberId = RuleContext::pointedId(patient, str(keys::member::kClass));
    if (memberId.isEmpty()) return false;
    const auto member = c.lookup(str(keys::member::kClass), memberId);
    return member && isMyPatientUser(c, member->data.value(str(keys::member::kUserObject)));
}

// What an approved doctor may file: a record of a patient of the group, with
// the doctor as author, whose member (when named) is of that patient.
bool doctorMayFile(const RuleContext& c, const QJsonValue& doctor, const QJsonValue& owner, const QJsonValue& patient) {
    if (!pointsToMyDoctor(c, doctor) || myGroup(c).isEmpty()) return false;
    const QString ownerId = RuleContext::pointedId(owner, str(keys::patient::kClass));
    if (!isMyPatient(c, ownerId)) return false;
    if (isAbsent(patient)) return true;
    const QString memberId = RuleContext::pointedId(patient, str(keys::member::kClass));
    const auto member = c.lookup(str(keys::member::kClass), memberId);
    const auto info = c.lookup(str(keys::patient::kClass), ownerId);
    return member && info &&
           member->data.value(str(keys::member::kUserObject)) == info->data.value(str(keys::patient::kUserObject));
}

// What a user may file for itself: no author, its own record as owner, its
// own member (when named).
bool userMayFile(const RuleContext& c, const QJsonValue& doctor, const QJsonValue& owner, const QJsonValue& patient) {
    return isAbsent(doctor) && pointsToMyRecord(c, owner) && (isAbsent(patient) || pointsToMyRecord(c, patient));
}

ClassRules catalogue() {
    ClassRules rules;
    rules.read = [](const RuleContext&, const StoredRecord&) { return ReadAccess::whole(); };
    return rules;
}

ClassRules doctorRules() {
    ClassRules rules;
    // Made once: a lookup of a thousand doctors asks for them a thousand times.
    static const QStringList publicKeys = [] {
        QStringList shown;
        for (const char* key : {keys::doctor::kName, keys::doctor::kHeadImage, keys::doctor::kAvatar,
                                keys::doctor::kLevel, keys::doctor::kDescription, keys::doctor::kSpecialize,
                                keys::doctor::kEducation, keys::doctor::kAchievement, keys::doctor::kInDepartment,
                                keys::doctor::kInHospital})
            shown << str(key);
        return shown;
    }();
    static const QStringList signedInKeys =
        publicKeys + QStringList{str(keys::doctor::kUserObject), str(keys::doctor::kPhoneNumber)};
    static const QStringList signedInKeysButTheNumber = publicKeys + QStringList{str(keys::doctor::kUserObject)};
    rules.read = [](const RuleContext& c, const StoredRecord& r) {
        if (isMine(c, r)) return ReadAccess::whole();
        if (!c.isSignedIn()) return ReadAccess::only(publicKeys);
        // Chats find a doctor by this number: it shows only when it is the
        // owner's user name, not any number the owner wrote.
        return ReadAccess::only(numberIsOwners(c, r, keys::doctor::kPhoneNumber) ? signedInKeys
                                                                                 : signedInKeysButTheNumber);
    };
    rules.prepareRead = askOwnersNames;
    rules.save = [](const RuleContext& c, const SaveOp& op, const std::optional<StoredRecord>& existing,
                    const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        // The record also serves as the signed-in user's patient profile, whose
        // membership only the service grants.
        if (touches(op, str(keys::doctor::kApprovalStatus)) || touches(op, str(keys::doctor::kInChatGroup)) ||
            touches(op, str(keys::patient::kType)))
            return forbidden();
        if (existing && !isMine(c, *existing)) return forbidden();
        if (!pointsToMe(c, valueAfter(op, existing, str(keys::doctor::kUserObject)))) return forbidden();
        // Others find the doctor by this number (chats, the operator's tool).
        if (claimsAnotherNumber(c, op, keys::doctor::kPhoneNumber)) return forbidden();
        if (!existing && iHaveProfile(c, keys::doctor::kClass, keys::doctor::kUserObject)) return forbidden();
        return Error();
    };
    rules.remove = [](const RuleContext& c, const StoredRecord& r, const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        return isMine(c, r) ? Error() : forbidden();
    };
    return rules;
}

ClassRules userRules() {
    ClassRules rules;
    rules.read = [](const RuleContext& c, const StoredRecord& r) {
        if (c.isSignedIn() && r.objectId == c.userId()) return ReadAccess::whole();
        // A doctor opens a chat with a patient of the group by the patient's user name.
        if (isMyPatientUser(c, r.objectId)) return ReadAccess::only({str(keys::user::kUsername)});
        return ReadAccess::none();
    };
    rules.prepareRead = askMyPatientUsers;
    rules.save = [](const RuleContext& c, const SaveOp& op, const std::optional<StoredRecord>& existing,
                    const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        if (!existing || op.objectId != c.userId()) return forbidden();
        for (const char* key : {keys::user::kPassword, keys::user::kUsername, keys::user::kMobilePhoneNumber,
                                keys::user::kMobilePhoneVerified, keys::user::kSessionToken})
            if (touches(op, str(key))) return forbidden();
        return Error();
    };
    return rules;
}

ClassRules groupRules() {
    ClassRules rules;
    rules.read = [](const RuleContext& c, const StoredRecord& r) {
        const QString group = myGroup(c);
        return !group.isEmpty() && group == r.objectId ? ReadAccess::whole() : ReadAccess::none();
    };
    return rules;
}

// UserInformation and Members: a patient's own records.
ClassRules patientRules(bool isProfile) {
    ClassRules rules;
    rules.read = [isProfile](const RuleContext& c, const StoredRecord& r) {
        if (isMine(c, r)) return ReadAccess::whole();
        const bool ofMyPatient = isProfile ? isMyPatient(c, r.objectId)
                                           : isMyPatientUser(c, r.data.value(str(keys::member::kUserObject)));
        return ofMyPatient ? ReadAccess::whole() : ReadAccess::none();
    };
    if (isProfile) rules.prepareRead = askMyPatients;
    rules.save = [isProfile](const RuleContext& c, const SaveOp& op, const std::optional<StoredRecord>& existing,
                             const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        const QString flag = str(keys::patient::kNewDocument);
        if (touches(op, flag) && isTruthy(op.set.value(flag))) return forbidden();
        if (isProfile && touches(op, str(keys::patient::kType))) return forbidden();
        const bool owner = existing ? isMine(c, *existing) : true;
        if (!owner) {
            // The patient's doctor may clear a new-record flag it has looked at.
            const bool ofMyPatient =
                isProfile ? isMyPatient(c, existing->objectId)
                          : isMyPatientUser(c, existing->data.value(str(keys::member::kUserObject)));
            QStringList changed = op.set.keys() + op.removed;
            changed.removeAll(flag);
            return ofMyPatient && changed.isEmpty() ? Error() : forbidden();
        }
        if (!pointsToMe(c, valueAfter(op, existing, str(keys::patient::kUserObject)))) return forbidden();
        // The visiting person's number is kept as typed: a parent's, or one's
        // own in another spelling. Nothing takes a person's identity from it.
        if (isProfile && !existing && iHaveProfile(c, keys::patient::kClass, keys::patient::kUserObject))
            return forbidden();
        return Error();
    };
    rules.remove = [](const RuleContext& c, const StoredRecord& r, const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        return isMine(c, r) ? Error() : forbidden();
    };
    return rules;
}

ClassRules documentRules() {
    using namespace keys::document;
    ClassRules rules;
    rules.read = [](const RuleContext& c, const StoredRecord& r) {
        const QJsonValue owner = r.data.value(str(kOwner)), patient = r.data.value(str(kPatient));
        return documentOfMine(c, owner, patient) || documentOfMyPatient(c, owner, patient) ? ReadAccess::whole()
                                                                                           : ReadAccess::none();
    };
    const auto mayFile = [](const RuleContext& c, const QJsonValue& doctor, const QJsonValue& owner,
                            const QJsonValue& patient) {
        return doctorMayFile(c, doctor, owner, patient) || userMayFile(c, doctor, owner, patient);
    };
    rules.save = [mayFile](const RuleContext& c, const SaveOp& op, const std::optional<StoredRecord>& existing,
                           const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        if (existing && !mayFile(c, existing->data.value(str(kDoctor)), existing->data.value(str(kOwner)),
                                 existing->data.value(str(kPatient))))
            return forbidden();
        if (!mayFile(c, valueAfter(op, existing, str(kDoctor)), valueAfter(op, existing, str(kOwner)),
                     valueAfter(op, existing, str(kPatient))))
            return forbidden();
        return Error();
    };
    rules.remove = [mayFile](const RuleContext& c, const StoredRecord& r, const QString&) {
        if (!c.isSignedIn()) return notSignedIn();
        return mayFile(c, r.data.value(str(kDoctor)), r.data.value(str(kOwner)), r.data.value(str(kPatient)))
                   ? Error()
                   : forbidden();
    };
    return rules;
}

ClassRules orderRules() {
    using namespace keys::order;
    ClassRules rules;
    rules.read = [](const RuleContext& c, const StoredRecord& r) {
        if (pointsToMyRecord(c, r.data.value(str(kOwner)))) return ReadAccess::whole();
        if (iAmApproved(c) && pointsToMyDoctor(c, r.data.value(str(kConfirmedDoctor)))) return ReadAccess::whole();
        return ReadAccess::none();
    };
    rules.save = [](const RuleContext& c, const SaveOp& op, const std::optional<StoredRecord>& existing,
                    const QString& creator) {
        if (!c.isSignedIn()) return notSignedIn();
        for (const char* key : {kStatus, kOrderId, kConfirmedTime, kConfirmedDoctor})
            if (touches(op, str(key))) return forbidden();
        if (existing && creator != c.userId()) return forbidden();
        if (!pointsToMyRecord(c, valueAfter(op, existing, str(kOwner)))) return forbidden();
        return Error();
    };
    rules.remove = [](const RuleContext& c, const StoredRecord&, const QString& creator) {
        if (!c.isSignedIn()) return notSignedIn();
        return creator == c.userId() ? Error() : forbidden();
    };
    return rules;
}

ClassRules installationRules() {
    ClassRules rules;
    // Read by nobody but the service; the service binds each one to its device.
    rules.save = [](const RuleContext& c, const SaveOp& op, const std::optional<StoredRecord>&, const QString&) {
        const QString doctor = str(keys::installation::kDoctor);
        if (op.set.contains(doctor) && !op.set.value(doctor).isNull() && !pointsToMyDoctor(c, op.set.value(doctor)))
            return forbidden();
        return Error();
    };
    // One installation per doctor: binding this device unbinds the others.
    rules.uniqueKeys = {str(keys::installation::kDoctor)};
    return rules;
}

ClassRules otherRules() {
    ClassRules rules;
    rules.save = [](const RuleContext& c, const SaveOp&, const std::optional<StoredRecord>& existing,
                    const QString& creator) {
        if (!c.isSignedIn()) return notSignedIn();
        return existing && creator != c.userId() ? forbidden() : Error();
    };
    rules.remove = [](const RuleContext& c, const StoredRecord&, const QString& creator) {
        if (!c.isSignedIn()) return notSignedIn();
        return creator == c.userId() ? Error() : forbidden();
    };
    return rules;
}

// The app's bounds on what clients write: the input limits of its forms, and
// which keys are names or other short texts (shown in lists and by the
// operator's tool). A key of a form without a limit has the service's own.
void addFieldBounds(backend::AccessRuleTable& t) {
    using backend::FieldBound;
    // Only classes with rules of their own: a new entry would hide `otherClasses`.
    const auto boundsOf = [&t](const char* cls) -> QHash<QString, FieldBound>& {
        Q_ASSERT(t.classes.contains(str(cls)));
        return t.classes[str(cls)].fieldBounds;
    };
    const auto shortTexts = [&](const char* cls, std::initializer_list<const char*> keys) {
        for (const char* key : keys) boundsOf(cls).insert(str(key), FieldBound{0, true});
    };
    const auto limit = [&](const char* cls, const char* key, int maximum, bool shortText = false) {
        boundsOf(cls).insert(str(key), FieldBound{maximum, shortText});
    };
    // The doctor's record is also the signed-in user's patient profile.
    shortTexts(keys::doctor::kClass, {keys::doctor::kName, keys::doctor::kPhoneNumber, keys::doctor::kLevel,
                                      keys::patient::kSex, keys::patient::kIsMarried, keys::patient::kPatientName,
                                      keys::patient::kPatientIDNumber, keys::patient::kPatientPhoneNumber});
    limit(keys::doctor::kClass, keys::doctor::kDescription, 50);
    for (const char* key : {keys::doctor::kSpecialize, keys::doctor::kEducation, keys::doctor::kAchievement})
        limit(keys::doctor::kClass, key, 500);
    shortTexts(keys::patient::kClass, {keys::patient::kName, keys::patient::kSex, keys::patient::kIsMarried,
                                       keys::patient::kPatientName, keys::patient::kPatientIDNumber,
                                       keys::patient::kPatientPhoneNumber});
    shortTexts(keys::member::kClass, {keys::member::kPatientName, keys::member::kPatientRelationship,
                                      keys::member::kPatientPhoneNumber, keys::member::kPatientIDNumber});
    // The doctor's form takes a title of 20; the patient side's are shorter.
    // Its remark has no limit on the patient side's form.
    limit(keys::document::kClass, keys::document::kType, 20, true);
    shortTexts(keys::order::kClass, {keys::order::kPatientName, keys::order::kIdNumber, keys::order::kPhoneNumber,
                                     keys::order::kSeeDoctorPhone, keys::order::kSeeDoctorNumber});
    limit(keys::order::kClass, keys::order::kIllnessInfo, 500);
}

}  // namespace record_access_rules

std::shared_ptr<const backend::AccessRuleTable> RecordAccessRules::table() {
    namespace r = record_access_rules;
    static const std::shared_ptr<const backend::AccessRuleTable> built = [] {
        auto t = std::make_shared<backend::AccessRuleTable>();
        for (const char* cls : {keys::department::kClass, keys::hospital::kClass, keys::bookable::kClass,
                                keys::agency::kClass, keys::news::kClass, keys::recommendnews::kClass})
            t->classes.insert(r::str(cls), r::catalogue());
        t->classes.insert(r::str(keys::doctor::kClass), r::doctorRules());
        t->classes.insert(r::str(keys::kUserClass), r::userRules());
        t->classes.insert(r::str(keys::chatgroup::kClass), r::groupRules());
        t->classes.insert(r::str(keys::patient::kClass), r::patientRules(true));
        t->classes.insert(r::str(keys::member::kClass), r::patientRules(false));
        t->classes.insert(r::str(keys::document::kClass), r::documentRules());
        t->classes.insert(r::str(keys::order::kClass), r::orderRules());
        t->classes.insert(r::str(keys::kInstallationClass), r::installationRules());
        t->otherClasses = r::otherRules();
        t->reservedUserNames = {r::str(keys::serviceid::kConsultant)};
        r::addFieldBounds(*t);
        // Files (head images, record photos) come from signed-in users only.
        t->saveFile = [](const backend::RuleContext& c, qint64) {
            return c.isSignedIn() ? backend::Error() : r::notSignedIn();
        };
        return t;
    }();
    return built;
}

void RecordAccessRules::install() { backend::AccessRules::setDefaultTable(table()); }

}  // namespace mirvale
