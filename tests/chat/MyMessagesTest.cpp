// "我的信息": the consultations with a new answer, and the client it opens.
#include <QAccessible>

#include <functional>

#include <gtest/gtest.h>

#include "ConsultFixture.h"
#include "chat/VARQNotificationViewController.h"
#include "ui/ProgressHud.h"

using namespace consulttest;
using mirvale::VARQNotificationViewController;

namespace mymessagestest {

class MyMessages : public ConsultFixture {
protected:
    VARQNotificationViewController* open() {
        auto* root = show(new mirvale::VARQBaseViewController);
        auto* screen = new VARQNotificationViewController;
        root->navigationController()->pushViewController(screen, false);
        return screen;
    }
    // Switches to `index` and waits for its rows.
    static bool choose(VARQNotificationViewController* screen, int index) {
        std::optional<bool> loaded;
        auto connection = QObject::connect(screen, &VARQNotificationViewController::dataLoaded,
                                           [&](bool ok) { loaded = ok; });
        screen->segmentControl()->setSelectedSegmentIndex(index);
        screen->segmentControlAction();
        const bool answered = waitUntil([&] { return loaded.has_value(); });
        QObject::disconnect(connection);
        return answered && *loaded;
    }
    realtime::ConversationPtr consultation(const char* question, const char* status, const char* answer) {
        std::optional<realtime::ConversationPtr> created;
        manager()->openConversationWithName(u("咨询"),
                                            {{"department", u("内科")},
                                             {"myQuestion", u(question)},
                                             {"lastMessageTime", 1700000000000.0},
                                             {"lastMessageContent", u(answer)},
                                             {"status", u(status)}},
                                            [&](realtime::ConversationPtr c, const realtime::Error&) { created = c; });
        EXPECT_TRUE(waitUntil([&] { return created.has_value(); }));
        return created.value_or(nullptr);
    }
};

TEST_F(MyMessages, ConsultSegmentListsNewAnswersNewestFirstAndNotificationsNone) {
    signIn();
    ASSERT_FALSE(openManager(u(accounttest::kApprovedPhone)).isError());
    ASSERT_TRUE(consultation("第一问", "有新答复", "第一答"));
    ASSERT_TRUE(consultation("第二问", "待处理", ""));
    ASSERT_TRUE(consultation("第三问", "有新答复", "第三答"));
    auto* screen = open();
    EXPECT_EQ(screen->type(), 0);
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(choose(screen, 1));
        EXPECT_EQ(screen->type(), 1);
        // The demo consultation is answered too; each choice asks again and rebuilds.
        QStringList questions;
        for (const auto& m : screen->messageArray()) questions << m->question;
        ASSERT_GE(questions.size(), 2);
        EXPECT_EQ(questions[0], u("第三问"));
        EXPECT_EQ(questions[1], u("第一问"));
        EXPECT_FALSE(questions.contains(u("第二问")));
        EXPECT_EQ(screen->messageArray()[0]->answer, u("第三答"));
        EXPECT_EQ(screen->messageArray()[0]->time, 1700000000000);
        ASSERT_TRUE(choose(screen, 0));
        EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 0);
    }
    // The row fits the answer in the 17-point measure over a base of 105.
    ASSERT_TRUE(choose(screen, 1));
    EXPECT_GE(screen->heightForRowAtIndexPath(*screen->tableView(), {0, 0}), 105 + 17);
}

TEST_F(MyMessages, OpensTheClientForTheSignedInUserOrGoesBack) {
    signIn();
    auto* screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->isRequestRunning(); }));
    EXPECT_EQ(manager()->client()->status(), realtime::ClientStatus::Opened);
    EXPECT_EQ(manager()->client()->clientId(), u(accounttest::kApprovedPhone));

    manager()->closeClient();
    client()->logOut();
    QPointer<VARQNotificationViewController> failing(open());
    auto* stack = failing->navigationController();
    ASSERT_TRUE(waitUntil([&] { return hudText(failing->view()) == u("网络异常"); }));
    EXPECT_EQ(stack->topViewController(), failing.data());
    time.advanceSeconds(1.1);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() != failing.data(); }));
}

// A screen reader finds "咨询" by its name while "通知" is selected, and
// pressing it switches as a tap does.
TEST_F(MyMessages, EachSegmentIsFoundByNameAndPressed) {
    signIn();
    ASSERT_FALSE(openManager(u(accounttest::kApprovedPhone)).isError());
    auto* screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->isRequestRunning(); }));
    ASSERT_EQ(screen->type(), 0);
    const std::function<QAccessibleInterface*(QAccessibleInterface*)> find =
        [&](QAccessibleInterface* node) -> QAccessibleInterface* {
        if (!node) return nullptr;
        if (node->role() == QAccessible::PageTab && node->text(QAccessible::Name) == u("咨询")) return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* found = find(node->child(i))) return found;
        return nullptr;
    };
    QAccessibleInterface* consult = find(QAccessible::queryAccessibleInterface(screen->view()));
    ASSERT_NE(consult, nullptr);
    ASSERT_NE(consult->actionInterface(), nullptr);
    std::optional<bool> loaded;
    QObject::connect(screen, &VARQNotificationViewController::dataLoaded, [&](bool ok) { loaded = ok; });
    consult->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(screen->type(), 1);
    EXPECT_TRUE(consult->state().selected);
}

}  // namespace mymessagestest
