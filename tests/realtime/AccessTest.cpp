// Who reaches which conversation: its members, and those the service opened it
// to (a doctor's department and group). Anyone else can neither list, fetch,
// read, join nor post into it, and is told it does not exist.
#include "RealtimeFixture.h"
#include "realtime/OperatorConversations.h"

using namespace realtimetest;

namespace {

class AccessTest : public RealtimeFixture {
protected:
    void SetUp() override {
        RealtimeFixture::SetUp();
        // As the operator tool makes them: department conversations without
        // members, group conversations with the doctor and the patients.
        for (const char* id : {"dept-internal", "dept-surgery"})
            ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), id, id).isError());
        ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "group-a", "A的患者").isError());
        ASSERT_FALSE(OperatorConversations::addMembers(dataDir(), "group-a", {"doctorA", "patientA"}).isError());
        ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "group-b", "B的患者").isError());
        ASSERT_FALSE(OperatorConversations::addMembers(dataDir(), "group-b", {"doctorB", "patientB"}).isError());
        openTo("doctorA", "dept-internal");
        openTo("doctorB", "dept-surgery");
        openTo("doctorB", "group-b");
        for (const char* who : {"doctorA", "doctorB", "patientA", "patientB", "doctor001"})
            clients_.insert(who, openClient(who));
        // A consultation: its creator and its doctor are its members.
        ConversationPtr consultation = create(clients_["patientA"], "咨询", {"patientA", "doctor001"});
        ASSERT_TRUE(consultation);
        ids_.insert("consultation", consultation->conversationId());
        for (const char* id : {"dept-internal", "dept-surgery", "group-a", "group-b"}) ids_.insert(id, id);
    }

    QHash<QString, Client*> clients_;
    QHash<QString, QString> ids_;
};

struct Reach {
    const char* who;
    const char* conversation;
    bool reaches;
};

constexpr Reach kReaches[] = {
    {"doctorA", "group-a", true},         // a member
    {"doctorA", "dept-internal", true},   // opened: its department
    {"doctorA", "group-b", false},        // another doctor's patients
    {"doctorA", "dept-surgery", false},   // another department
    {"doctorA", "consultation", false},
    {"doctorB", "group-a", false},
    {"doctorB", "dept-internal", false},
    {"doctorB", "group-b", true},         // a member and opened
    {"patientA", "group-a", true},
    {"patientA", "consultation", true},   // its creator
    {"patientA", "group-b", false},
    {"doctor001", "consultation", true},  // its doctor
    {"doctor001", "group-a", false},
    {"patientB", "consultation", false},
};

TEST_F(AccessTest, OnlyMembersAndThoseItIsOpenedToReachAConversation) {
    for (const Reach& r : kReaches) {
        SCOPED_TRACE(std::string(r.who) + " -> " + r.conversation);
        Client* client = clients_.value(r.who);
        const QString id = ids_.value(r.conversation);
        const int expected = r.reaches ? kErrorNone : kErrorConversationInvalid;

        // Listing: never by asking for another member's conversations either.
        for (const QString& member : {QString(), QStringLiteral("doctorB"), QStringLiteral("patientA")}) {
            ConversationQuery query = client->conversationQuery();
            query.setLimit(100);
            if (!member.isEmpty()) query.whereMembersContain(member);
            auto [found, error] = find(query);
            ASSERT_EQ(error.code, kErrorNone);
            const bool listed = std::any_of(found.begin(), found.end(),
                                            [&](const ConversationPtr& c) { return c->conversationId() == id; });
            if (!r.reaches) {
                EXPECT_FALSE(listed) << "asked for members containing " << member.toStdString();
            }
            if (r.reaches && member.isEmpty()) {
                EXPECT_TRUE(listed);
            }
        }

        auto [fetched, fetchError] = fetch(client, id);
        EXPECT_EQ(fetchError.code, expected);
        EXPECT_EQ(bool(fetched), r.reaches);
        // A client that knows the id tries the rest without a fetch.
        ConversationData known;
        known.conversationId = id;
        ConversationPtr conversation = fetched ? fetched : std::make_shared<Conversation>(client, known);

        std::optional<Error> history;
        conversation->queryMessagesWithLimit(10, [&](QList<Message>, const Error& e) { history = e; });
        ASSERT_TRUE(waitUntil([&] { return history.has_value(); }));
        EXPECT_EQ(history->code, expected);

        EXPECT_EQ(join(conversation).code, expected);
        EXPECT_EQ(send(conversation, Message::textMessage("hello")).second.code, expected);
        EXPECT_EQ(update(conversation, {{"touched", true}}).code, expected);
    }
    // Only those who reach a conversation ever joined it.
    auto [groupA, e] = fetch(clients_["doctorA"], "group-a");
    ASSERT_TRUE(groupA);
    EXPECT_EQ(groupA->members(), (QStringList{"doctorA", "patientA"}));
    auto [department, e2] = fetch(clients_["doctorA"], "dept-internal");
    ASSERT_TRUE(department);
    EXPECT_EQ(department->members(), QStringList{"doctorA"});
}

TEST_F(AccessTest, WithoutOpeningsOnlyMembersReach) {
    ClientConfiguration plain = configuration();
    plain.openedConversations = nullptr;
    Client client(plain);
    ASSERT_EQ(openSync(&client, "doctorA").code, kErrorNone);
    EXPECT_EQ(fetch(&client, "dept-internal").second.code, kErrorConversationInvalid);
    EXPECT_EQ(fetch(&client, "group-a").second.code, kErrorNone);
}

}  // namespace
