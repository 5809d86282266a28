// The recent-conversation list: kept per client id across launches, with
// unread counts and their total for a badge.
#include "ChatKitFixture.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationListCell.h"

#include <QLabel>
#include <QMutex>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/SQLiteCpp.h>

#include "realtime/Store.h"

namespace chatkittest {
namespace {

class RecentListTest : public ChatKitFixture {};

QStringList names(const QList<ConversationPtr>& list) {
    QStringList result;
    for (const auto& c : list) result << c->name();
    return result;
}

TEST_F(RecentListTest, IncomingMessagesPutTheirConversationOnTopAndCountUntilItIsOpened) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    ConversationPtr b = create(peer, "B", {"peer", "me"});
    QList<int> totals;
    QObject::connect(&kit(), &ChatKit::totalUnreadCountChanged, [&](int total) { totals << total; });
    int handed = 0;
    QObject::connect(&kit(), &ChatKit::messageReceived, [&] { ++handed; });

    send(a, Message::textMessage("1"));
    send(b, Message::textMessage("2"));
    send(a, Message::textMessage("3"));
    // The list's query can bring the service's counts (3) before every
    // message is handed; the order is the one after the third delivery.
    ASSERT_TRUE(waitUntil([&] { return handed == 3 && !totals.isEmpty() && totals.last() == 3; }));
    EXPECT_EQ(names(kit().recentConversations()), (QStringList{"A", "B"}));
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 2);
    EXPECT_EQ(kit().totalUnreadCount(), 3);

    QStringList badges;
    kit().setMarkBadgeHook([&](int total, ui::ViewController*) { badges << QString::number(total); });
    kit().syncBadge();

    auto* screen = new chatkit::ConversationViewController(
        chatkit::ConversationViewController::OpenBy::ConversationId, a->conversationId());
    Shown shown = showConversation(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 2; }));
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 0);
    EXPECT_EQ(kit().totalUnreadCount(), 1);
    // While it is on show, news there are read at once.
    send(a, Message::textMessage("4"));
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 3; }));
    EXPECT_EQ(kit().totalUnreadCount(), 1);
    kit().syncBadge();
    EXPECT_EQ(badges, (QStringList{"3", "1"}));
}

TEST_F(RecentListTest, TheListComesBackAfterARestartForItsOwnClientIdOnly) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    ConversationPtr b = create(peer, "B", {"peer", "me"});
    create(peer, "Never", {"peer", "me"});
    send(b, Message::textMessage("older"));
    send(a, Message::textMessage("newer"));
    // Both messages delivered, not only both conversations joined: a kick
    // before then would leave the deliveries to the new session.
    ASSERT_TRUE(waitUntil([&] {
        const auto list = kit().recentConversations();
        return names(list) == QStringList{"A", "B"} && list[0]->lastMessage() && list[1]->lastMessage();
    }));

    ChatKit::destroySharedInstance();
    SetUp();
    ASSERT_EQ(openKit("other").code, 0);
    QTest::qWait(100);
    EXPECT_TRUE(kit().recentConversations().isEmpty()) << "another id's list";

    ChatKit::destroySharedInstance();
    SetUp();
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return kit().recentConversations().size() == 2; }));
    EXPECT_EQ(names(kit().recentConversations()), (QStringList{"A", "B"}));
}

// The app signs in to chat again when a refreshed record confirms the
// stored one, and again after a reconnection: the list keeps each
// conversation once, whichever session's objects stand for it.
TEST_F(RecentListTest, SignInsAgainKeepOneSessionAndEachConversationOnce) {
    Client* peer = openClient("peer");
    // Twice while the first is still opening: one session, both callers answered.
    std::optional<bool> first;
    std::optional<bool> second;
    kit().openWithClientId("me", true, [&](bool ok, const realtime::Error&) { first = ok; });
    realtime::Client* opening = kit().client();
    kit().openWithClientId("me", true, [&](bool ok, const realtime::Error&) { second = ok; });
    EXPECT_EQ(kit().client(), opening);
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_TRUE(kit().isOpened());

    // A waiter of a session that another id's sign-in replaces is told so.
    ChatKit::destroySharedInstance();
    SetUp();
    std::optional<bool> replacedFirst;
    std::optional<bool> replacedWaiter;
    kit().openWithClientId("other", true, [&](bool ok, const realtime::Error&) { replacedFirst = ok; });
    kit().openWithClientId("other", true, [&](bool ok, const realtime::Error&) { replacedWaiter = ok; });
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return replacedWaiter.has_value(); }));
    EXPECT_FALSE(*replacedWaiter);
    EXPECT_EQ(kit().clientId(), "me");

    ConversationPtr a = create(peer, "A", {"peer", "me"});
    ConversationPtr b = create(peer, "B", {"peer", "me"});
    send(b, Message::textMessage("older"));
    send(a, Message::textMessage("newer"));
    // Both messages delivered, not only both conversations joined: a kick
    // before then would leave the deliveries to the new session.
    ASSERT_TRUE(waitUntil([&] {
        const auto list = kit().recentConversations();
        return names(list) == QStringList{"A", "B"} && list[0]->lastMessage() && list[1]->lastMessage();
    }));

    // Kicked by another device, then back (as the reconnection does): the new
    // session's query answers new objects for A and B.
    openClient("me", ChatKit::kClientTag, true);
    ASSERT_TRUE(waitUntil([&] { return !kit().isOpened(); }));
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto list = kit().recentConversations();
        return list.size() == 2 && list[0]->imClient() == kit().client() && list[1]->imClient() == kit().client();
    }));
    EXPECT_EQ(names(kit().recentConversations()), (QStringList{"A", "B"}));
}

// A session's offline messages put their conversation on top, whether they
// are handed before or after the list's query answers: above the order the
// last launch kept and the order the query answers (the service orders by
// the conversation's own changes, not by its messages).
TEST_F(RecentListTest, OfflineMessagesKeepTheirConversationOnTopOfTheKeptList) {
    const QString device = newDeviceDir();  // one device across the restart
    kit().setRealtimeConfiguration(configuration(ChatKit::kClientTag, device));
    Client* peer = openClient("peer");
    QStringList handed;
    QObject::connect(&kit(), &ChatKit::messageReceived,
                     [&](realtime::ConversationPtr, realtime::Message m) { handed << m.text(); });
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    ConversationPtr b = create(peer, "B", {"peer", "me"});
    send(a, Message::textMessage("older"));
    send(b, Message::textMessage("newer"));
    // Handed to this launch, not only listed by its query: what it was not
    // handed would come to the next one.
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 2 && names(kit().recentConversations()) == QStringList{"B", "A"}; }));

    // Away; A gets news; back on the same device.
    ChatKit::destroySharedInstance();
    send(a, Message::textMessage("while away"));
    SetUp();
    kit().setRealtimeConfiguration(configuration(ChatKit::kClientTag, device));
    QList<QStringList> shown;
    QObject::connect(&kit(), &ChatKit::recentConversationsChanged,
                     [&] { shown << names(kit().recentConversations()); });
    handed.clear();
    qsizetype shownWhenHanded = -1;
    QObject::connect(&kit(), &ChatKit::messageReceived, [&](realtime::ConversationPtr, realtime::Message m) {
        handed << m.text();
        shownWhenHanded = shown.size();
    });
    ASSERT_EQ(openKit("me").code, 0);
    // Both rows, once the screens have been told of the list after the news
    // was handed (the query may answer before or after it).
    ASSERT_TRUE(waitUntil([&] {
        return shownWhenHanded >= 0 && shown.size() > shownWhenHanded && shown.last().size() == 2;
    }));
    EXPECT_EQ(names(kit().recentConversations()), (QStringList{"A", "B"}));
    const auto top = kit().recentConversations().first()->lastMessage();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(), "while away");
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 2);
    EXPECT_EQ(shown.last(), (QStringList{"A", "B"}));
    // Only the news, once.
    EXPECT_EQ(handed, QStringList{"while away"});
}

// Without a kept list (the app's data cleared, the chat session's own data
// kept: nothing is handed again), conversations with news are ordered by
// their newest message: the service's time of a conversation moves on
// changes of its record (B was made after A), not on its messages.
TEST_F(RecentListTest, WithoutAKeptListTheConversationWithTheNewestMessageComesFirst) {
    const QString device = newDeviceDir();
    kit().setRealtimeConfiguration(configuration(ChatKit::kClientTag, device));
    Client* peer = openClient("peer");
    int handed = 0;
    QObject::connect(&kit(), &ChatKit::messageReceived, [&] { ++handed; });
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    ConversationPtr b = create(peer, "B", {"peer", "me"});
    send(b, Message::textMessage("older"));
    send(a, Message::textMessage("newer"));
    ASSERT_TRUE(waitUntil([&] { return handed == 2; }));

    ChatKit::destroySharedInstance();
    SetUp();
    kit().setRealtimeConfiguration(configuration(ChatKit::kClientTag, device));
    kit().setDeviceFolder(QDir(rootDir()).filePath(QStringLiteral("cleared")));
    QList<QStringList> shown;
    QObject::connect(&kit(), &ChatKit::recentConversationsChanged,
                     [&] { shown << names(kit().recentConversations()); });
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && shown.last().size() == 2; }));
    EXPECT_EQ(shown.last(), (QStringList{"A", "B"}));
    EXPECT_EQ(kit().totalUnreadCount(), 2);
}

// The counts are the service's: what was received and never read comes back
// after a restart, what was read does not, and offline messages are not
// counted twice.
TEST_F(RecentListTest, UnreadCountsComeBackFromTheServiceAfterARestartAndReadOnesStayRead) {
    const realtime::ClientOptions saved = Client::userOptions();
    Client::setUserOptions({false});  // the component needs nobody else to turn the counts on
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    ConversationPtr b = create(peer, "B", {"peer", "me"});
    ConversationPtr c = create(peer, "C", {"peer", "me"});
    send(a, Message::textMessage("a1"));
    send(a, Message::textMessage("a2"));
    send(b, Message::textMessage("b1"));
    send(c, Message::textMessage("c1"));
    ASSERT_TRUE(waitUntil([&] { return kit().totalUnreadCount() == 4; }));
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 2);
    {
        // Reading A on screen marks it read on the service too.
        Shown shown = showConversation(new chatkit::ConversationViewController(
            chatkit::ConversationViewController::OpenBy::ConversationId, a->conversationId()));
        ASSERT_TRUE(waitUntil([&] { return shown.controller->messages().size() == 2; }));
        EXPECT_EQ(kit().totalUnreadCount(), 2);
    }
    std::optional<bool> closed;
    kit().closeWithCallback([&](bool ok, const realtime::Error&) { closed = ok; });
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
    EXPECT_TRUE(*closed);
    EXPECT_EQ(kit().totalUnreadCount(), 0);

    // A restart; one more message for B arrives while nobody is signed in.
    ChatKit::destroySharedInstance();
    send(b, Message::textMessage("b2"));
    SetUp();
    QList<int> totals;
    QObject::connect(&kit(), &ChatKit::totalUnreadCountChanged, [&](int total) { totals << total; });
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return kit().recentConversations().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return kit().totalUnreadCount() == 3; }));
    QTest::qWait(200);  // late deliveries would count again now
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 0);
    EXPECT_EQ(kit().unreadCountForConversationId(b->conversationId()), 2);
    EXPECT_EQ(kit().unreadCountForConversationId(c->conversationId()), 1);
    EXPECT_EQ(kit().totalUnreadCount(), 3);
    ASSERT_FALSE(totals.isEmpty());
    EXPECT_EQ(totals.last(), 3);
    Client::setUserOptions(saved);
}

// More conversations than one query answers: after a restart the list
// holds every one it held, in its order, and every row's peer is asked for
// (the rows far down too).
TEST_F(RecentListTest, AListLongerThanOneQueryComesBackWholeAfterARestart) {
    const int total = std::max<int>(ChatKit::kRecentPageSize, ChatKit::kProfileAskRows) + 5;
    QJsonArray listed;  // what the last launch kept: newest first
    {
        SQLite::Database db((dataDir() + "/service.db").toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        realtime::Error error;
        auto store = realtime::Store::within(db, dataDir(), &error);
        ASSERT_TRUE(store) << error.localizedDescription.toStdString();
        SQLite::Transaction tx(db);
        for (int i = 0; i < total; ++i) {
            realtime::ConversationData made;
            const QString peer = QStringLiteral("peer%1").arg(i);
            ASSERT_FALSE(store->createConversation(peer, QString::number(i), {peer, "me"}, {}, true, &made).isError());
            listed.prepend(made.conversationId);
        }
        tx.commit();
    }
    // The list as the component keeps it per client id in the device folder.
    const QByteArray hash = QCryptographicHash::hash("me", QCryptographicHash::Sha256).toHex();
    const QString path = QDir(deviceDir()).filePath(QStringLiteral("chatkit/recent-%1.json").arg(QString::fromLatin1(hash.left(32))));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"conversations", listed}}).toJson());
    file.close();
    QMutex mutex;
    QSet<QString> asked;
    kit().setFetchProfilesHook([&](const QStringList& ids, chatkit::ProfilesCompletion done) {
        {
            QMutexLocker lock(&mutex);
            for (const QString& id : ids) asked.insert(id);
        }
        done({}, realtime::Error::none());
    });

    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return !kit().recentConversations().isEmpty(); }));
    QJsonArray shown;
    for (const auto& c : kit().recentConversations()) shown.append(c->conversationId());
    EXPECT_EQ(shown.size(), total);
    EXPECT_TRUE(shown == listed) << "each one once, in the kept order";
    EXPECT_TRUE(waitUntil([&] {
        QMutexLocker lock(&mutex);
        return asked.size() == total;
    })) << "peers asked for: " << asked.size();
    QMutexLocker lock(&mutex);
    EXPECT_TRUE(asked.contains("peer0") && asked.contains(QStringLiteral("peer%1").arg(total - 1)));
}

TEST_F(RecentListTest, MarksByHandAndRemoteNotificationsBringTheServiceCountsBack) {
    const realtime::ClientOptions saved = Client::userOptions();
    Client::setUserOptions({true});
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    send(a, Message::textMessage("a1"));
    ASSERT_TRUE(waitUntil([&] { return kit().totalUnreadCount() == 1; }));

    // Marked unread by hand: one more, here only.
    QList<int> totals;
    QObject::connect(&kit(), &ChatKit::totalUnreadCountChanged, [&](int total) { totals << total; });
    kit().increaseUnreadCount(a);
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 2);
    EXPECT_EQ(totals, QList<int>{2});

    // Read elsewhere by the same person: a notification makes the list ask the service again.
    Client* elsewhere = openClient("me");
    const auto mine = fetch(elsewhere, a->conversationId()).first;
    ASSERT_TRUE(mine);
    std::optional<bool> read;
    mine->markAsRead([&](bool ok, const realtime::Error&) { read = ok; });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    ASSERT_TRUE(*read);
    kit().handleRemoteNotification({{"alert", "1 new message"}});
    ASSERT_TRUE(waitUntil([&] { return kit().totalUnreadCount() == 0; }));
    Client::setUserOptions(saved);
}

TEST_F(RecentListTest, TheListScreenIsEmptyBeforeSignInAndShowsRowsWithNamesAndBadgesAfter) {
    auto* list = new chatkit::ConversationListController();
    std::unique_ptr<QWidget> host(new QWidget);
    list->setParent(host.get());
    list->view()->setParent(host.get());
    list->view()->resize(375, 600);
    host->show();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);

    installProfiles({{"peer", "Dr Peer"}});
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    send(pair, Message::textMessage("line one\nline two"));
    send(pair, Message::imageMessage("", writeImage(rootDir(), "x.png", Qt::green)));
    chatkit::ConversationListCell* cell = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        cell = static_cast<chatkit::ConversationListCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        return cell && cell->badgeLabel()->text() == "2" && cell->nameLabel()->text() == "Dr Peer";
    }));
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(cell->nameLabel()->text(), "Dr Peer");
    EXPECT_EQ(cell->messageLabel()->text(), "[图片]");
    EXPECT_EQ(cell->badgeLabel()->text(), "2");
    EXPECT_TRUE(cell->badgeLabel()->isVisibleTo(cell));
    EXPECT_EQ(chatkit::ConversationListCell::badgeText(0), "");
    EXPECT_EQ(chatkit::ConversationListCell::badgeText(100), "99+");
}

TEST_F(RecentListTest, OfflineMessagesOfManySendersAskEachProfileOnceAndEveryRowOnShowTakesItsName) {
    auto* list = new chatkit::ConversationListController();
    std::unique_ptr<QWidget> host(new QWidget);
    list->setParent(host.get());
    list->view()->setParent(host.get());
    list->view()->resize(375, 600);
    host->show();

    // Senders write while "me" is away: the sign-in gets them as one burst.
    const QStringList senders{"s1", "s2", "s3", "s4"};
    for (const QString& sender : senders) {
        ConversationPtr pair = create(openClient(sender), "", {sender, "me"}, {}, true);
        for (int i = 0; i < 3; ++i) send(pair, Message::textMessage(QStringLiteral("%1 #%2").arg(sender).arg(i)));
    }
    QMutex mutex;
    QStringList asked;
    kit().setFetchProfilesHook([&](const QStringList& ids, chatkit::ProfilesCompletion done) {
        QList<chatkit::ParticipantPtr> found;
        for (const QString& id : ids) found.append(std::make_shared<TestParticipant>(id, "Dr " + id));
        {
            QMutexLocker lock(&mutex);
            asked << ids;
        }
        done(found, realtime::Error::none());
    });
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] {
        if (list->tableView()->numberOfRowsInSection(0) != senders.size()) return false;
        QStringList shown;
        for (int row = 0; row < senders.size(); ++row) {
            auto* cell = static_cast<chatkit::ConversationListCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
            if (!cell) return false;
            shown << cell->nameLabel()->text();
        }
        shown.sort();
        return shown == QStringList{"Dr s1", "Dr s2", "Dr s3", "Dr s4"};
    }));
    QMutexLocker lock(&mutex);
    QStringList sorted = asked;
    sorted.sort();
    EXPECT_EQ(sorted, senders) << "each sender asked once: " << asked.join(",").toStdString();
}

}  // namespace
}  // namespace chatkittest
