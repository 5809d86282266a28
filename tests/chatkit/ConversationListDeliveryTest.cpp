// Deliveries into the conversation list: a message for a conversation far
// down the list brings that row to the top with its news, and coming back to
// many offline messages leaves every badge at the service's count.
#include "ChatKitFixture.h"
#include "chatkit/ConversationListCell.h"
#include "chatkit/ConversationListController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "realtime/Store.h"

namespace chatkittest {
namespace {

class ConversationListDeliveryTest : public ChatKitFixture {
protected:
    void SetUp() override {
        ChatKitFixture::SetUp();
        realtime::Error error;
        store_ = realtime::Store::open(dataDir(), &error);
        ASSERT_TRUE(store_) << error.localizedDescription.toStdString();
    }
    void TearDown() override {
        host_.reset();
        store_.reset();
        ChatKitFixture::TearDown();
    }

    // The list screen in a window (a few rows on show, the rest below).
    chatkit::ConversationListController* showList() {
        host_ = std::make_unique<QWidget>();
        auto* list = new chatkit::ConversationListController(host_.get());
        list->view()->setParent(host_.get());
        list->view()->setGeometry(0, 0, 375, 600);
        list->beginAppearanceTransition(true, false);
        host_->show();
        list->endAppearanceTransition();
        return list;
    }

    // Conversations "c0", "c1", ... of "me" with the peers "p0", "p1", ...,
    // made by the service as another process would.
    QStringList makeConversations(int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            realtime::ConversationData made;
            const QString peer = QStringLiteral("p%1").arg(i);
            EXPECT_FALSE(store_->createConversation(peer, QStringLiteral("c%1").arg(i), {peer, "me"}, {}, false, &made)
                             .isError());
            ids << made.conversationId;
        }
        return ids;
    }

    void say(const QString& conversationId, const QString& sender, const QString& text) {
        realtime::Message message = realtime::Message::textMessage(text);
        const realtime::Error error = store_->sendMessage(conversationId, sender, 0, &message);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
    }

    // What the service counts unread for "me", by conversation id.
    QHash<QString, int> serviceUnread() {
        realtime::ConversationFilter filter;
        filter.memberId = QStringLiteral("me");
        filter.limit = realtime::kMaxQueryLimit;
        QList<realtime::ConversationData> found;
        EXPECT_FALSE(store_->queryConversations(filter, QStringLiteral("me"), {}, &found).isError());
        QHash<QString, int> counts;
        for (const auto& c : found) counts.insert(c.conversationId, c.unreadMessagesCount);
        return counts;
    }

    // The ids the device keeps as "me"'s recent list, as read from its file.
    QStringList keptIds() const {
        const QByteArray hash = QCryptographicHash::hash("me", QCryptographicHash::Sha256).toHex();
        QFile file(QDir(deviceDir()).filePath(
            QStringLiteral("chatkit/recent-%1.json").arg(QString::fromLatin1(hash.left(32)))));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList ids;
        for (const QJsonValue& id : QJsonDocument::fromJson(file.readAll()).object().value("conversations").toArray())
            ids << id.toString();
        return ids;
    }

    static QStringList idsOf(const QList<ConversationPtr>& list) {
        QStringList ids;
        for (const auto& c : list) ids << c->conversationId();
        return ids;
    }

    static chatkit::ConversationListCell* cellAt(chatkit::ConversationListController* list, int row) {
        return static_cast<chatkit::ConversationListCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }

    std::unique_ptr<realtime::Store> store_;
    std::unique_ptr<QWidget> host_;
};

TEST_F(ConversationListDeliveryTest, AMessageForAConversationFarDownMovesItsRowToTheTopWithItsNews) {
    constexpr int kCount = 40;
    const QStringList ids = makeConversations(kCount);
    // c0 spoke first, c39 last: c0 is the bottom row.
    for (int i = 0; i < kCount; ++i) say(ids[i], QStringLiteral("p%1").arg(i), QStringLiteral("hello %1").arg(i));
    chatkit::ConversationListController* list = showList();
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] {
        return list->conversations().size() == kCount && kit().totalUnreadCount() == kCount;
    }));
    ASSERT_EQ(list->conversations().last()->conversationId(), ids[0]);
    ASSERT_EQ(cellAt(list, kCount - 1), nullptr) << "the bottom row is off screen";
    ASSERT_EQ(list->conversations().first()->conversationId(), ids[kCount - 1]);

    say(ids[0], "p0", "second word");
    ASSERT_TRUE(waitUntil([&] {
        auto* top = cellAt(list, 0);
        return top && top->nameLabel()->text() == "c0" && top->messageLabel()->text() == "second word" &&
               top->badgeLabel()->text() == "2";
    }));
    const QList<ConversationPtr> rows = list->conversations();
    ASSERT_EQ(rows.size(), kCount);
    EXPECT_EQ(rows[1]->conversationId(), ids[kCount - 1]);
    EXPECT_EQ(rows.last()->conversationId(), ids[1]);
    EXPECT_EQ(cellAt(list, 1)->nameLabel()->text(), QStringLiteral("c%1").arg(kCount - 1));
    EXPECT_EQ(kit().unreadCountForConversationId(ids[0]), serviceUnread().value(ids[0]));
    EXPECT_EQ(kit().totalUnreadCount(), kCount + 1);

    // Deleted from the list, it is gone from the list only; its next message brings it back on top.
    kit().removeRecentConversation(ids[5]);
    ASSERT_EQ(kit().recentConversations().size(), kCount - 1);
    say(ids[5], "p5", "back again");
    ASSERT_TRUE(waitUntil([&] {
        auto* top = cellAt(list, 0);
        return top && top->nameLabel()->text() == "c5" && list->conversations().size() == kCount;
    }));
    EXPECT_EQ(list->conversations()[1]->conversationId(), ids[0]);
}

// A line written on this person's other device starts a one-to-one
// conversation here: its row is named after the peer, not left as a number.
TEST_F(ConversationListDeliveryTest, AConversationNewToTheListShowsItsPeersNameWhoeverWroteTheLine) {
    installProfiles({{"p9", "Dr Nine"}});
    chatkit::ConversationListController* list = showList();
    ASSERT_EQ(openKit("me").code, 0);
    realtime::ConversationData made;
    ASSERT_FALSE(store_->createConversation("me", QString(), {"me", "p9"}, {}, true, &made).isError());
    say(made.conversationId, "me", "from my other device");
    ASSERT_TRUE(waitUntil([&] {
        auto* top = cellAt(list, 0);
        return top && top->nameLabel()->text() == "Dr Nine";
    }));
}

// The device keeps the list as shown: after a burst, once its writes are
// done, and when the program ends right after a burst, before the list's
// next redraw (the last write is finished, not lost behind an older one).
TEST_F(ConversationListDeliveryTest, TheKeptListIsTheShownOneAfterABurstAndWhenQuittingRightAfterOne) {
    constexpr int kCount = 30;
    const QStringList ids = makeConversations(kCount);
    chatkit::ConversationListController* list = showList();
    ASSERT_EQ(openKit("me").code, 0);
    int delivered = 0;
    QObject::connect(&kit(), &ChatKit::messageReceived, [&] { ++delivered; });
    const auto burst = [&](int count, int step, const QString& text) {
        // Each burst visits the conversations in an order of its own.
        for (int i = 0; i < count; ++i) {
            const int c = (i * step) % kCount;
            say(ids[c], QStringLiteral("p%1").arg(c), text.arg(i));
        }
        return ids[((count - 1) * step) % kCount];
    };

    const QString lastOfFirst = burst(240, 7, QStringLiteral("first %1"));
    ASSERT_TRUE(waitUntil([&] {
        return delivered == 240 && idsOf(list->conversations()) == idsOf(kit().recentConversations());
    }));
    const QStringList shown = idsOf(list->conversations());
    ASSERT_EQ(shown.size(), kCount);
    EXPECT_EQ(shown.first(), lastOfFirst);
    ASSERT_TRUE(waitUntil([&] { return keptIds() == shown; }));

    const QString lastOfSecond = burst(120, 11, QStringLiteral("second %1"));
    ASSERT_TRUE(waitUntil([&] { return delivered == 360; }));
    const QStringList atQuit = idsOf(kit().recentConversations());
    ASSERT_EQ(atQuit.first(), lastOfSecond);
    ASSERT_NE(atQuit, shown);
    host_.reset();
    ChatKit::destroySharedInstance();
    EXPECT_EQ(keptIds(), atQuit);
}

// Away while a burst arrives in every conversation (one of them read before
// leaving, some lines written by the same person on another device): back
// again, each row's badge is the service's unread count.
TEST_F(ConversationListDeliveryTest, AfterCatchingUpEveryBadgeIsTheServicesUnreadCount) {
    constexpr int kCount = 12;
    const QStringList ids = makeConversations(kCount);
    const auto sender = [](int message, int conversation) {
        return message % 5 == 4 ? QStringLiteral("me") : QStringLiteral("p%1").arg(conversation);
    };
    for (int i = 0; i < 2 * kCount; ++i) say(ids[i % kCount], sender(i, i % kCount), QStringLiteral("early %1").arg(i));
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return kit().recentConversations().size() == kCount; }));
    ASSERT_TRUE(waitUntil([&] { return kit().totalUnreadCount() > 0; }));
    // One conversation read, then signed out.
    ConversationPtr read;
    for (const auto& c : kit().recentConversations())
        if (c->conversationId() == ids[3]) read = c;
    ASSERT_TRUE(read);
    kit().markConversationAsRead(read);
    ASSERT_TRUE(waitUntil([&] { return serviceUnread().value(ids[3]) == 0; }));
    std::optional<bool> closed;
    kit().closeWithCallback([&](bool ok, const realtime::Error&) { closed = ok; });
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));

    constexpr int kAway = 150;
    for (int i = 0; i < kAway; ++i) say(ids[i % kCount], sender(i, i % kCount), QStringLiteral("away %1").arg(i));
    const QHash<QString, int> expected = serviceUnread();
    ASSERT_EQ(expected.size(), kCount);

    chatkit::ConversationListController* list = showList();
    int delivered = 0;
    QObject::connect(&kit(), &ChatKit::messageReceived, [&] { ++delivered; });
    ASSERT_EQ(openKit("me").code, 0);
    const auto badgesMatch = [&] {
        const QList<ConversationPtr> rows = list->conversations();
        if (rows.size() != kCount) return false;
        for (const auto& c : rows)
            if (kit().unreadCountForConversationId(c->conversationId()) != expected.value(c->conversationId()))
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil([&] { return delivered == kAway && badgesMatch(); }));
    // No delivery comes twice.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(delivered, kAway);

    const QList<ConversationPtr> rows = list->conversations();
    for (const auto& c : rows) {
        SCOPED_TRACE(c->name().toStdString());
        EXPECT_EQ(kit().unreadCountForConversationId(c->conversationId()), expected.value(c->conversationId()));
    }
    int total = 0;
    for (int n : expected) total += n;
    EXPECT_EQ(kit().totalUnreadCount(), total);
    // The rows on show say so too.
    int shown = 0;
    for (int row = 0; row < rows.size(); ++row) {
        auto* cell = cellAt(list, row);
        if (!cell) continue;
        ++shown;
        EXPECT_EQ(cell->nameLabel()->text(), rows[row]->name());
        EXPECT_EQ(cell->badgeLabel()->text(),
                  chatkit::ConversationListCell::badgeText(expected.value(rows[row]->conversationId())));
    }
    EXPECT_GT(shown, 3);
}

}  // namespace
}  // namespace chatkittest
