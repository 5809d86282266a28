// Which realtime conversations the records open to a chat client id beside
// its own: an approved doctor's department and chat group, nothing else.
#include <QJsonArray>

#include "records/RecordKeys.h"
#include "setup/ChatOpenings.h"
#include "setup/ServiceRecordWriter.h"
#include "support/TempDataFolder.h"

namespace {

using mirvale::ChatOpenings;
using mirvale::ServiceRecordWriter;
namespace keys = mirvale::keys;

class ChatOpeningsTest : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        backend::Error error;
        engine = backend::ServiceEngine::open(dataDir(), {{}, /*fastPasswordHashing=*/true}, &error);
        ASSERT_TRUE(engine);
        writer = std::make_unique<ServiceRecordWriter>(*engine);
        ASSERT_FALSE(writer->create(keys::department::kClass, {{keys::department::kGid, "gid-internal"}}, &internal));
        ASSERT_FALSE(writer->create(keys::department::kClass, {{keys::department::kGid, "gid-surgery"}}, &surgery));
        ASSERT_FALSE(writer->create(keys::chatgroup::kClass,
                                    {{keys::chatgroup::kConversation, ServiceRecordWriter::pointer("_Conversation", "conv-a")},
                                     {keys::chatgroup::kHasUsers, QJsonArray{}}},
                                    &groupA));
    }

    // A user, and its doctor record when `status` is given.
    QString addDoctor(const QString& name, const char* status, const QString& department, const QString& group) {
        backend::StoredRecord user;
        EXPECT_FALSE(writer->createUser(name, "secret-123", name, &user));
        if (!status) return {};
        QJsonObject doctor{{keys::doctor::kUserObject, ServiceRecordWriter::pointer(keys::kUserClass, user.objectId)},
                           {keys::doctor::kPhoneNumber, name},
                           {keys::doctor::kApprovalStatus, QString::fromUtf8(status)}};
        if (!department.isEmpty())
            doctor.insert(keys::doctor::kInDepartment, ServiceRecordWriter::pointer(keys::department::kClass, department));
        if (!group.isEmpty())
            doctor.insert(keys::doctor::kInChatGroup, ServiceRecordWriter::pointer(keys::chatgroup::kClass, group));
        QString id;
        EXPECT_FALSE(writer->create(keys::doctor::kClass, doctor, &id));
        return id;
    }

    std::unique_ptr<backend::ServiceEngine> engine;
    std::unique_ptr<ServiceRecordWriter> writer;
    QString internal, surgery, groupA;
};

TEST_F(ChatOpeningsTest, AnApprovedDoctorGetsItsDepartmentAndItsGroupOnly) {
    const QString approved = addDoctor("13800000001", keys::doctor::kApproved, internal, groupA);
    addDoctor("13800000002", keys::doctor::kPending, internal, QString());
    addDoctor("13800000003", keys::doctor::kRefused, surgery, QString());
    addDoctor("13800000004", keys::doctor::kApproved, QString(), QString());
    addDoctor("13900000001", nullptr, QString(), QString());  // a patient: a user without a doctor record

    const struct {
        const char* clientId;
        QStringList opened;
    } cases[] = {
        {"13800000001", {"gid-internal", "conv-a"}},
        {"13800000002", {}},  // pending
        {"13800000003", {}},  // refused
        {"13800000004", {}},  // approved, in no department or group yet
        {"13900000001", {}},
        {"no-such-user", {}},
        {"", {}},
    };
    const realtime::OpenedConversations hook = ChatOpenings::forService(dataDir());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientId);
        EXPECT_EQ(ChatOpenings::conversationsOpenedTo(*engine, QString::fromLatin1(c.clientId)), c.opened);
        EXPECT_EQ(hook(QString::fromLatin1(c.clientId)), c.opened);
    }

    // A change in the records counts at the next question.
    ASSERT_FALSE(writer->update(keys::doctor::kClass, approved,
                                {{keys::doctor::kInDepartment, ServiceRecordWriter::pointer(keys::department::kClass, surgery)}},
                                {keys::doctor::kInChatGroup}));
    EXPECT_EQ(hook("13800000001"), QStringList{"gid-surgery"});
}

}  // namespace
