// The patients tab loads the signed-in doctor's chat group on its own.
#include <QSignalSpy>

#include "patients/RPatientListController.h"
#include "shell/ShellFixture.h"

namespace keys = mirvale::keys;

namespace {

class PatientListTest : public shelltest::ShellFixture {
protected:
    // The doctor signed in, with the record as start-up's refresh leaves it.
    void becomeSignedIn(const Doctor& doctor) {
        signIn(doctor);
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(backend::Client::defaultClient()->currentUser());
        bool done = false;
        context.syncUserInformationFromNetwork([&](bool) { done = true; });
        ASSERT_TRUE(shelltest::waitUntil([&] { return done; }));
        ASSERT_NE(context.currentUserInformation(), nullptr);
    }

    QString groupIdOf(const Doctor& doctor) {
        backend::StoredRecord record;
        EXPECT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, doctor.recordId, &record));
        return record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
    }
};

}  // namespace

TEST_F(PatientListTest, LoadsTheDoctorsChatGroup) {
    struct Case {
        const char* name;
        const char* phone;
        bool group;
        bool groupRemoved;
        bool loaded;
    } cases[] = {
        {"with a group", "13800000081", true, false, true},
        {"without a group", "13800000082", false, false, false},
        {"its group gone from the service", "13800000083", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doctor = addDoctor(c.phone, keys::doctor::kApproved, true, c.group);
        becomeSignedIn(doctor);
        const QString groupId = groupIdOf(doctor);
        if (c.groupRemoved) ASSERT_FALSE(service().remove(backend::Actor::service(), keys::chatgroup::kClass, groupId));

        mirvale::RPatientListController screen;
        QSignalSpy loaded(&screen, &mirvale::RPatientListController::chatGroupLoaded);
        screen.view();
        ASSERT_TRUE(shelltest::waitUntil([&] { return loaded.count() == 1; }));
        EXPECT_EQ(loaded.first().first().toBool(), c.loaded);
        if (c.loaded) {
            ASSERT_NE(screen.chatGroup(), nullptr);
            EXPECT_EQ(screen.chatGroup()->objectId(), groupId);
            // The whole record came, not just the pointer the doctor holds.
            const auto conversation = screen.chatGroup()->objectForKey(keys::chatgroup::kConversation).toObject();
            ASSERT_NE(conversation, nullptr);
            EXPECT_EQ(conversation->objectId(), doctor.conversationId);
        } else {
            EXPECT_EQ(screen.chatGroup(), nullptr);
        }
        backend::Client::defaultClient()->logOut();
        resetContext();
    }
}
