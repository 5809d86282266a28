// Who may write what: every client write passes the service's rules.
#include "BackendFixture.h"

using namespace backend;
using backendtest::BackendFixture;

// Fixture with two signed-up users and records seeded before each test: A is linked to docA, while
// docB, infoB and memberB point at B through userObject, and noteB is written by B itself, so each
// case below can refer to rows that already exist.
class AccessRulesTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userA = signUpUser("13600000001").user.objectId;
        userB = signUpUser("13600000002").user.objectId;
        A = Actor::user(userA);
        B = Actor::user(userB);
        // Seeded as the service actor, so the setup does not pass through the client rules the
        // cases test; ownership comes from the userObject pointer to each user's row.
        docA = put(Actor::service(), "DoctorInformation", {{"userObject", pointer("_user", userA)}, {"name", "A"}});
        docB = put(Actor::service(), "DoctorInformation", {{"userObject", pointer("_user", userB)}, {"name", "B"}});
        infoB = put(Actor::service(), "UserInformation",
                    {{"userObject", pointer("_user", userB)}, {"newDocument", 1}, {"name", "patient"}});
        memberB = put(Actor::service(), "Members", {{"userObject", pointer("_user", userB)}, {"newDocument", 1}});
        // Written by B as a client, so this note's owner is set by B's own write rather than by a
        // userObject pointer.
        noteB = put(B, "Note", {{"text", "mine"}});
        // A default Actor is anonymous, and the table lets it create an installation; the row
        // starts with no doctor bound.
        installation = put(Actor(), "_installation", {{"deviceProfile", "doctorProd"}});
    }

    // Creates one record and returns its fresh id. A refused save fails the test without stopping
    // it, naming the class and the message, and the id is still returned, so a later case using it
    // meets ObjectNotFound.
    QString put(const Actor& actor, const QString& cls, const QJsonObject& data) {
        const QString id = ServiceEngine::newObjectId();
        QList<SaveResult> results;
        // The third SaveOp field is true here and in create, and false in change. The last field
        // lists keys to remove and is empty for a new record.
        const Error e = service().save(actor, {SaveOp{cls, id, true, data, {}}}, &results);
        EXPECT_FALSE(e) << cls.toStdString() << ": " << e.localizedDescription.toStdString();
        return id;
    }

    static SaveOp create(const QString& cls, const QJsonObject& data) {
        return SaveOp{cls, ServiceEngine::newObjectId(), true, data, {}};
    }
    // Edits an existing record: data holds the fields to set and removed names the fields to drop,
    // as the unbind case does with doctor.
    static SaveOp change(const QString& cls, const QString& id, const QJsonObject& data,
                         const QStringList& removed = {}) {
        return SaveOp{cls, id, false, data, removed};
    }

    QString userA, userB, docA, docB, infoB, memberB, noteB, installation;
    Actor A, B;
};

TEST_F(AccessRulesTest, WritesFollowTheTable) {
    // The anonymous actor: its Note write is refused with NotSignedIn, while its installation
    // write goes through.
    const Actor nobody;
    const Actor svc = Actor::service();
    struct Case {
        const char* what;
        Actor actor;
        SaveOp op;
        Error::Code expected;
    };
    // Cases run in order against one store, and each accepted write changes what later cases see.
    // For example, the service's approval of docA lands before the binding cases, "bind own doctor
    // record" binds docA before "unbind" drops it, and "own note" rewrites noteB. A refused case
    // changes nothing.
    const QList<Case> cases = {
        {"own user row", A, change("_user", userA, {{"nickname", "a"}}), Error::None},
        {"another user's row", A, change("_user", userB, {{"nickname", "a"}}), Error::Forbidden},
        {"password through a save", A, change("_user", userA, {{"password", "x"}}), Error::Forbidden},
        {"verified flag", A, change("_user", userA, {{"mobilePhoneVerified", true}}), Error::Forbidden},
        {"user rows come from sign-up only", A, create("_user", {{"username", "x"}}), Error::Forbidden},
        {"own doctor record", A, create("DoctorInformation", {{"userObject", pointer("_user", userA)}}), Error::None},
        {"doctor record for another", A, create("DoctorInformation", {{"userObject", pointer("_user", userB)}}), Error::Forbidden},
        {"doctor record for nobody", A, create("DoctorInformation", {{"name", "x"}}), Error::Forbidden},
        {"edit own doctor record", A, change("DoctorInformation", docA, {{"level", "主任医师"}}), Error::None},
        {"edit another's doctor record", A, change("DoctorInformation", docB, {{"level", "x"}}), Error::Forbidden},
        {"approve oneself", A, change("DoctorInformation", docA, {{"approvalStatus", "审核通过"}}), Error::Forbidden},
        {"choose a chat group", A, change("DoctorInformation", docA, {{"inChatGroup", pointer("ChatGroup", "x")}}), Error::Forbidden},
        {"give the record away", A, change("DoctorInformation", docA, {{"userObject", pointer("_user", userB)}}), Error::Forbidden},
        {"service approves", svc, change("DoctorInformation", docA, {{"approvalStatus", "审核通过"}}), Error::None},
        {"catalogue by a client", A, create("Hospital", {{"name", "x"}}), Error::Forbidden},
        {"catalogue by the service", svc, create("Hospital", {{"name", "x"}}), Error::None},
        {"news by a client", A, create("News", {{"title", "x"}}), Error::Forbidden},
        {"anonymous write", nobody, create("Note", {{"text", "x"}}), Error::NotSignedIn},
        {"another's note", A, change("Note", noteB, {{"text", "x"}}), Error::Forbidden},
        {"own note", B, change("Note", noteB, {{"text", "x"}}), Error::None},
        {"doctor clears a patient's flag", A, change("UserInformation", infoB, {{"newDocument", 0}}), Error::None},
        {"doctor raises a patient's flag", A, change("UserInformation", infoB, {{"newDocument", 1}}), Error::Forbidden},
        {"doctor renames a patient", A, change("UserInformation", infoB, {{"name", "x"}}), Error::Forbidden},
        {"patient edits own profile", B, change("UserInformation", infoB, {{"name", "x"}}), Error::None},
        {"patient grants membership", B, change("UserInformation", infoB, {{"type", "VIP1"}}), Error::Forbidden},
        {"doctor clears a member's flag", A, change("Members", memberB, {{"newDocument", false}}), Error::None},
        {"own family member", A, create("Members", {{"userObject", pointer("_user", userA)}, {"patientName", "x"}}), Error::None},
        {"family member for another", A, create("Members", {{"userObject", pointer("_user", userB)}}), Error::Forbidden},
        {"doctor writes a record", A, create("Document", {{"doctor", pointer("DoctorInformation", docA)}, {"owner", pointer("UserInformation", infoB)}}), Error::None},
        {"record in another doctor's name", A, create("Document", {{"doctor", pointer("DoctorInformation", docB)}}), Error::Forbidden},
        {"record owned by another patient", A, create("Document", {{"owner", pointer("UserInformation", infoB)}}), Error::Forbidden},
        {"patient's own record", B, create("Document", {{"owner", pointer("UserInformation", infoB)}}), Error::None},
        {"anyone registers a device", nobody, create("_installation", {{"deviceToken", "ab"}}), Error::None},
        {"anonymous binds a doctor", nobody, change("_installation", installation, {{"doctor", pointer("DoctorInformation", docA)}}), Error::Forbidden},
        {"bind own doctor record", A, change("_installation", installation, {{"doctor", pointer("DoctorInformation", docA)}}), Error::None},
        {"bind another's doctor record", A, change("_installation", installation, {{"doctor", pointer("DoctorInformation", docB)}}), Error::Forbidden},
        {"unbind", A, change("_installation", installation, {}, {"doctor"}), Error::None},
        {"patient books", B, create("Order", {{"owner", pointer("UserInformation", infoB)}}), Error::None},
        {"patient confirms own booking", B, create("Order", {{"owner", pointer("UserInformation", infoB)}, {"status", "预约成功"}}), Error::Forbidden},
        {"booking for another", A, create("Order", {{"owner", pointer("UserInformation", infoB)}}), Error::Forbidden},
        {"bad key name", svc, change("Note", noteB, {{"te xt", "x"}}), Error::InvalidName},
        {"reserved key", svc, change("Note", noteB, {{"createdAt", 1}}), Error::InvalidName},
        {"missing record", svc, change("Note", "nope", {{"text", "x"}}), Error::ObjectNotFound},
    };
    // Each case is saved as a single operation. Only the error code is compared, and c.what names
    // the case in a failure.
    for (const Case& c : cases) {
        QList<SaveResult> results;
        // The per-record results are gathered but not checked; a case passes or fails on its code
        // alone.
        EXPECT_EQ(service().save(c.actor, {c.op}, &results).code, c.expected) << c.what;
    }
}

// Deletes follow the same sequential pattern. Refused cases come first, so the records still exist
// when their owner removes them. "gone already" only holds because "own record" has just deleted
// docOfB.
TEST_F(AccessRulesTest, DeletesFollowTheTable) {
    // A record B creates with itself as owner, so B may delete it and A may not.
    const QString docOfB = put(B, "Document", {{"owner", pointer("UserInformation", infoB)}});
    struct Case {
        const char* what;
        Actor actor;
        QString cls, id;
        Error::Code expected;
    };
    const QList<Case> cases = {
        {"another's family member", A, "Members", memberB, Error::Forbidden},
        {"another's record", A, "Document", docOfB, Error::Forbidden},
        {"a user row", B, "_user", userB, Error::Forbidden},
        {"a device", B, "_installation", installation, Error::Forbidden},
        {"own family member", B, "Members", memberB, Error::None},
        {"own record", B, "Document", docOfB, Error::None},
        {"gone already", B, "Document", docOfB, Error::ObjectNotFound},
        {"service removes anything", Actor::service(), "Note", noteB, Error::None},
    };
    // Only the code of the Error from remove is compared, labelled by c.what.
    for (const Case& c : cases)
        EXPECT_EQ(service().remove(c.actor, c.cls, c.id).code, c.expected) << c.what;
}
