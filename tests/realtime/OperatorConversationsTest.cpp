// The service's own groups, made by the operator tool and joined by clients.
#include "RealtimeFixture.h"
#include "realtime/OperatorConversations.h"

using namespace realtimetest;

namespace {

using OperatorConversationsTest = RealtimeFixture;

TEST_F(OperatorConversationsTest, EnsureCreatesOnceThenOnlyRenames) {
    bool created = false;
    ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "dept-1", "内科", {"a"}, {}, &created)
                     .isError());
    EXPECT_TRUE(created);
    Client* doctor = openClient("13800000001");
    openTo("13800000001", "dept-1");
    auto [group, error] = fetch(doctor, "dept-1");
    ASSERT_TRUE(group) << error.localizedDescription.toStdString();
    ASSERT_EQ(join(group).code, kErrorNone);

    ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "dept-1", "心内科", {"b"}, {}, &created)
                     .isError());
    EXPECT_FALSE(created);
    auto [again, e2] = fetch(doctor, "dept-1");
    EXPECT_EQ(again->name(), "心内科");
    EXPECT_EQ(again->members(), (QStringList{"a", "13800000001"})) << "members stay";
    EXPECT_EQ(OperatorConversations::ensureConversation(dataDir(), "", "x").code, kErrorInvalidArgument);
}

}  // namespace
