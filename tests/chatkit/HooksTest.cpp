// The hooks a program installs: called on the GUI thread (profiles on a
// worker), with the arguments of the case at hand.
#include <QMouseEvent>
#include <QMutex>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include "ChatKitFixture.h"
#include "background/BackgroundPriority.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/MessageCell.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Pasteboard.h"
#include "ui/Window.h"

namespace chatkittest {
namespace {

using chatkit::ConversationViewController;

// Uses the shared chat fixture unchanged; each test installs the hooks it checks.
class HooksTest : public ChatKitFixture {};

TEST_F(HooksTest, ProfilesAreAskedOnAWorkerOnceAndAProgramThatWaitsForTheGuiThreadIsAnswered) {
    QStringList threads;
    // installProfiles answers these two ids, and threads collects where the program's lookup ran.
    // It is compared with {"worker"} below.
    installProfiles({{"p1", "Ann"}, {"p2", "Bob"}}, &threads);
    QStringList updated;
    QObject::connect(&kit(), &ChatKit::profilesUpdated, [&](const QStringList& ids) { updated += ids; });

    // The repeated "p1" and the empty id reach the program at most once, and not at all. updated
    // ends up with p1 and p2 once each.
    kit().fetchProfilesForClientIds({"p1", "p2", "p1", ""});
    // Asked again while the first batch is out: not asked twice.
    kit().fetchProfilesForClientIds({"p2"});
    ASSERT_TRUE(waitUntil([&] { return kit().cachedProfileForClientId("p2") != nullptr; }));
    // One call in all, off the GUI thread, for the first ask and the overlapping second one.
    EXPECT_EQ(threads, QStringList{"worker"});
    EXPECT_EQ(kit().cachedProfileForClientId("p1")->name(), "Ann");
    EXPECT_EQ(updated, (QStringList{"p1", "p2"}));

    kit().fetchProfilesForClientIds({"p1", "p2"});
    QTest::qWait(50);
    // Ids already cached make no new call.
    EXPECT_EQ(threads.size(), 1) << "cached ids are not asked for again";

    // Nor are profiles the component was handed directly: the program's answer would replace them.
    kit().cacheProfiles({std::make_shared<TestParticipant>("p3", "Cai")});
    kit().fetchProfilesForClientIds({"p3"});
    QTest::qWait(50);
    EXPECT_EQ(threads.size(), 1);
    EXPECT_EQ(kit().cachedProfileForClientId("p3")->name(), "Cai");

    // cachedProfilesForClientIds gives an optional that holds every asked profile, or is empty if
    // any id is missing.
    auto all = kit().cachedProfilesForClientIds({"p1", "p2"});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2);
    EXPECT_FALSE(kit().cachedProfilesForClientIds({"p1", "nobody"})) << "all or nothing";
}

// A sign-in asks for every peer of a long list at once: the program gets
// them in batches, each id once however often it was asked.
TEST_F(HooksTest, ABigAskReachesTheProgramInBatchesWithEachIdOnce) {
    // The app's own priority for its background threads (the fixture's reset restores the tests').
    background::setNiceOffset(background::kNiceOffset);
    // Batches run on several worker threads at once, so every record the hook keeps is written
    // under this mutex.
    QMutex mutex;
    QList<int> sizes;
    QSet<QString> seen;
    // Counts ids that reach the program a second time; it must stay 0.
    int repeats = 0;
    QSet<int> nices;
    kit().setFetchProfilesHook([&](const QStringList& ids, chatkit::ProfilesCompletion done) {
        QList<chatkit::ParticipantPtr> found;
        for (const QString& id : ids) found.append(std::make_shared<TestParticipant>(id, "Dr " + id));
        {
            QMutexLocker lock(&mutex);
            nices.insert(background::currentThreadNice());
            sizes << int(ids.size());
            for (const QString& id : ids) {
                if (seen.contains(id)) ++repeats;
                seen.insert(id);
            }
        }
        done(found, realtime::Error::none());
    });
    // Two full batches plus five more ids, all distinct.
    constexpr int kBatch = ChatKit::kProfileBatchSize;
    QStringList ids;
    for (int i = 0; i < 2 * kBatch + 5; ++i) ids << QStringLiteral("p%1").arg(i);
    // The first ask repeats its first ten ids. The second asks ids 100 to 149 again, which the
    // first ask already holds when the list is that long.
    kit().fetchProfilesForClientIds(ids + ids.mid(0, 10));
    kit().fetchProfilesForClientIds(ids.mid(100, 50));
    // Done when every id is cached; the lock below then reads the records after all batches have
    // answered.
    ASSERT_TRUE(waitUntil([&] { return kit().cachedProfilesForClientIds(ids).has_value(); }));
    EXPECT_EQ(kit().cachedProfileForClientId(ids.last())->name(), "Dr " + ids.last());
    QMutexLocker lock(&mutex);
    // A few batches run at once, so they may reach the program in any order.
    std::sort(sizes.begin(), sizes.end());
    // Two full batches and the five left over. With a batch of 50, for example, 105 ids split into
    // 50, 50 and 5.
    EXPECT_EQ(sizes, (QList<int>{5, kBatch, kBatch}));
    EXPECT_EQ(repeats, 0);
    // The lookups give way to the GUI thread, each batch as far below it as
    // the background goes (not below the worker that started its thread).
    const int gui = background::currentThreadNice();
    // A nice value of 19 is the lowest priority, so nothing lower can be checked. Otherwise each
    // batch runs at the GUI's nice value plus the offset, capped at 19. For example, GUI 16 with
    // an offset of 5 gives 19.
    if (gui < 19) {
        EXPECT_EQ(nices, QSet<int>{std::min(19, gui + background::kNiceOffset)});
    }
}

TEST_F(HooksTest, IdsLeftOutOfTheAnswerShowAsTheirClientIdAndAFailureIsNotRetried) {
    int calls = 0;
    kit().setFetchProfilesHook([&calls](const QStringList& ids, chatkit::ProfilesCompletion done) {
        ++calls;
        // Any batch holding "broken" fails as a whole with code 1 and no profiles.
        if (ids.contains("broken")) {
            done({}, realtime::Error::make(1, "lookup failed"));
            return;
        }
        // Only "known" is answered; "unknown" is left out of the answer.
        done({std::make_shared<TestParticipant>("known", "Known")}, realtime::Error::none());
    });
    kit().fetchProfilesForClientIds({"known", "unknown"});
    // An id left out of a successful answer is still cached, with an empty name, so it is not
    // asked for again.
    ASSERT_TRUE(waitUntil([&] { return kit().cachedProfileForClientId("unknown") != nullptr; }));
    EXPECT_EQ(kit().cachedProfileForClientId("unknown")->name(), "");
    // displayName falls back to the given client id when the profile's name is empty.
    EXPECT_EQ(chatkit::displayName(kit().cachedProfileForClientId("unknown"), "unknown"), "unknown");

    // A failed lookup is still a call: the count reaches 2.
    kit().fetchProfilesForClientIds({"broken"});
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    QTest::qWait(30);
    kit().fetchProfilesForClientIds({"broken"});
    QTest::qWait(30);
    // The second ask for "broken" made no third call, so a failure is not retried.
    EXPECT_EQ(calls, 2);
    // Nothing is cached for an id whose lookup failed.
    EXPECT_EQ(kit().cachedProfileForClientId("broken"), nullptr);
}

TEST_F(HooksTest, DroppingTheCacheAlsoDropsAnswersStillOnTheirWay) {
    QSemaphore release;
    // The hook blocks on the semaphore, so its answer is still pending when the cache is dropped.
    kit().setFetchProfilesHook([&release](const QStringList& ids, chatkit::ProfilesCompletion done) {
        release.acquire();
        done({std::make_shared<TestParticipant>(ids.first(), "Old")}, realtime::Error::none());
    });
    kit().fetchProfilesForClientIds({"doc"});
    // The drop comes before the release, so the answer arrives after it and must be thrown away.
    kit().removeAllCachedProfiles();
    release.release();
    // Gives the released answer time to arrive before checking it was not kept.
    QTest::qWait(100);
    EXPECT_EQ(kit().cachedProfileForClientId("doc"), nullptr) << "a previous sign-in's profile came back";
}

TEST_F(HooksTest, OpeningByIdReportsInvalidConversationsWithTheirAdministrator) {
    Client* owner = openClient("owner");
    ConversationPtr pair = create(owner, "", {"owner", "other"}, {}, true);
    QStringList members;
    // Builds members m1 upward, one fewer than the default limit. The case below expects this
    // conversation to report kErrorConversationFull to "me".
    for (int i = 1; i < realtime::kDefaultMemberLimit; ++i) members << QStringLiteral("m%1").arg(i);
    ConversationPtr full = create(owner, "full", members);
    ASSERT_TRUE(pair && full);
    // The service lets "me" see both, so they are found but cannot be joined.
    openTo("me", pair->conversationId());
    openTo("me", full->conversationId());
    ASSERT_EQ(openKit("me").code, 0);

    // Each case gives the code and the administrator's client id expected in the hook's call. The
    // unknown id expects an empty administrator id.
    struct Case {
        QString conversationId;
        int code;
        QString administrator;
    } cases[] = {
        {"no-such-conversation", kErrorConversationInvalid, ""},
        {pair->conversationId(), kErrorConversationInvalid, "owner"},
        {full->conversationId(), kErrorConversationFull, "owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversationId.toStdString());
        QStringList calls;
        ConversationViewController* seenController = nullptr;
        // Installed again for each case so each captures that case's own call list. The recorded
        // line formats id, code and the administrator's client id in the same shape as the
        // expectation.
        kit().setConversationInvalidHook([&](const QString& id, ConversationViewController* controller,
                                             chatkit::ParticipantPtr administrator, const realtime::Error& error) {
            EXPECT_TRUE(onGuiThread());
            seenController = controller;
            calls << QStringLiteral("%1 %2 %3").arg(id).arg(error.code).arg(administrator->clientId());
        });
        // The latest-messages hook marks the end of each attempt, and only then are the calls
        // compared.
        QList<bool> loaded;
        kit().setLatestMessagesLoadedHook(
            [&](ConversationViewController*, bool succeeded, const realtime::Error&) { loaded << succeeded; });
        auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                          c.conversationId);
        Shown shown = showConversation(controller);
        ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
        EXPECT_EQ(calls, QStringList{QStringLiteral("%1 %2 %3").arg(c.conversationId).arg(c.code).arg(c.administrator)});
        EXPECT_EQ(seenController, controller);
        // Exactly one report of the load, and it failed.
        EXPECT_EQ(loaded, QList<bool>{false});
    }
}

TEST_F(HooksTest, OpeningByPeerMakesTheOneToOneConversationOnceAndLoadsItsLatestMessages) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    QStringList overlays;
    // Records type and title of each overlay; the view handed over must be the controller's own
    // view.
    kit().setOverlayActionHook([&](ui::ViewController* controller, QWidget* view, const QString& title, int type) {
        EXPECT_TRUE(onGuiThread());
        EXPECT_EQ(view, controller->view());
        overlays << QStringLiteral("%1 %2").arg(type).arg(title);
    });
    QList<std::pair<ConversationViewController*, bool>> loaded;
    // Opening by peer must report success with no error.
    kit().setLatestMessagesLoadedHook([&](ConversationViewController* c, bool ok, const realtime::Error& error) {
        EXPECT_TRUE(onGuiThread());
        EXPECT_FALSE(error.isError());
        loaded.append({c, ok});
    });

    auto* first = new ConversationViewController(ConversationViewController::OpenBy::PeerId, "peer");
    Shown one = showConversation(first);
    ASSERT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(loaded[0], std::make_pair(first, true));
    // One loading overlay, of type 0, for the first open.
    EXPECT_EQ(overlays, QStringList{"0 加载中..."});
    ASSERT_TRUE(first->conversation());
    // Opening by peer created a one-to-one conversation holding both ids.
    EXPECT_EQ(first->conversation()->members(), (QStringList{"me", "peer"}));

    // The peer finds the conversation by the id the screen created, so both sides write in the
    // same one.
    auto [peerSide, e] = fetch(peer, first->conversationId());
    ASSERT_TRUE(peerSide);
    send(peerSide, Message::textMessage("hello"));
    // The peer's message reaches the open screen without reloading.
    ASSERT_TRUE(waitUntil([&] { return first->messages().size() == 1; }));

    auto* second = new ConversationViewController(ConversationViewController::OpenBy::PeerId, "peer");
    Shown two = showConversation(second);
    ASSERT_TRUE(waitUntil([&] { return loaded.size() == 2; }));
    EXPECT_EQ(second->conversationId(), first->conversationId()) << "one conversation per pair";
    // The second screen loaded the latest messages of the same conversation, including the peer's.
    ASSERT_EQ(second->messages().size(), 1);
    EXPECT_EQ(second->messages()[0].text(), "hello");
}

TEST_F(HooksTest, LongPressOffersTheHooksMenuWithTheScreenInTheUserInformation) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    send(pair, Message::textMessage("copy me"));
    send(pair, Message::imageMessage("", writeImage(rootDir(), "a.png", Qt::red)));

    QList<int> pressed;
    QObject* screenInInfo = nullptr;
    bool forwarded = false;
    // Records each pressed message's media type and the screen found in the user information. Only
    // text messages get items; others get an empty list.
    kit().setLongPressMessageHook([&](const realtime::Message& message, const QVariantMap& userInfo) {
        EXPECT_TRUE(onGuiThread());
        pressed << message.mediaType();
        // The screen comes under kConversationViewControllerKey as a QObject pointer.
        screenInInfo = userInfo.value(chatkit::kConversationViewControllerKey).value<QObject*>();
        if (message.mediaType() != realtime::kMediaTypeText) return QList<chatkit::MenuItem>{};
        const QString text = message.text();
        return QList<chatkit::MenuItem>{
            {chatkit::localizedString("copy"), [text] { ui::Pasteboard::general().setString(text); }},
            {chatkit::localizedString("transpond"), [&forwarded] { forwarded = true; }}};
    });
    auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                      pair->conversationId());
    Shown shown = showConversation(controller);
    ASSERT_TRUE(waitUntil([&] { return controller->messages().size() == 2; }));

    // Row 1 is the image, for which the hook answers nothing.
    controller->longPressMessageAtIndex(1);
    EXPECT_EQ(controller->menuView(), nullptr) << "an empty answer shows no menu";
    controller->longPressMessageAtIndex(0);
    ASSERT_NE(controller->menuView(), nullptr);
    EXPECT_EQ(screenInInfo, controller);
    // Both presses reached the hook, in the order they were made.
    EXPECT_EQ(pressed, (QList<int>{realtime::kMediaTypeImage, realtime::kMediaTypeText}));
    ASSERT_EQ(controller->shownMenuItems().size(), 2);
    // The items show the hook's localized titles for copy and transpond.
    EXPECT_EQ(controller->shownMenuItems()[0].title, "复制");
    EXPECT_EQ(controller->shownMenuItems()[1].title, "转发");
    // Choosing an item runs its action and closes the menu.
    controller->chooseMenuItem(0);
    EXPECT_EQ(ui::Pasteboard::general().string(), "copy me");
    EXPECT_EQ(controller->menuView(), nullptr);
    // The menu closed after the last choice, so it is opened again before choosing the second
    // item.
    controller->longPressMessageAtIndex(0);
    controller->chooseMenuItem(1);
    EXPECT_TRUE(forwarded);
}

TEST_F(HooksTest, AHeldPressOnABubbleIsALongPress) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    send(pair, Message::textMessage("hold me"));
    int presses = 0;
    kit().setLongPressMessageHook([&](const realtime::Message&, const QVariantMap&) {
        ++presses;
        // One item with an empty action, enough for a press that reaches the hook to open a menu.
        return QList<chatkit::MenuItem>{{"x", {}}};
    });
    auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                      pair->conversationId());
    Shown shown = showConversation(controller);
    ASSERT_TRUE(waitUntil([&] { return controller->messages().size() == 1; }));
    QWidget* viewport = controller->messageTable()->viewport();
    // The row's rectangle is in content coordinates; moving it by the scroll offset gives viewport
    // coordinates for the mouse events.
    const QRect row = controller->messageTable()->rectForRowAtIndexPath({0, 0}).translated(
        -controller->messageTable()->contentOffset().toPoint());
    QTest::mousePress(viewport, Qt::LeftButton, {}, row.center());
    // Released after 50 ms: a tap.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row.center(), 50);
    // Waits long enough for a long-press timer to have fired, had the tap started one.
    QTest::qWait(600);
    EXPECT_EQ(presses, 0) << "a tap is not a long press";
    QTest::mousePress(viewport, Qt::LeftButton, {}, row.center());
    // Held without release: the hook is called while the button is still down.
    ASSERT_TRUE(waitUntil([&] { return presses == 1; }));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row.center());
    EXPECT_NE(controller->menuView(), nullptr);
}

TEST_F(HooksTest, WithoutAHookTextMessagesOfferCopyAndOtherMessagesNothing) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    send(pair, Message::textMessage("plain"));
    send(pair, Message::imageMessage("", writeImage(rootDir(), "b.png", Qt::blue)));
    auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                      pair->conversationId());
    Shown shown = showConversation(controller);
    ASSERT_TRUE(waitUntil([&] { return controller->messages().size() == 2; }));
    // Without a hook, the text row's menu is the component's single copy item.
    controller->longPressMessageAtIndex(0);
    ASSERT_EQ(controller->shownMenuItems().size(), 1);
    EXPECT_EQ(controller->shownMenuItems()[0].title, "复制");
    controller->longPressMessageAtIndex(1);
    // The image row offers nothing, so no items are shown.
    EXPECT_TRUE(controller->shownMenuItems().isEmpty());
}

TEST_F(HooksTest, ListRowsReportSelectionAndSwipeActionsThroughTheHooks) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "Pair", {"peer", "me"}, {}, true);
    send(pair, Message::textMessage("news"));
    ASSERT_TRUE(waitUntil([&] { return kit().recentConversations().size() == 1; }));

    // The window below needs an application object to exist.
    ui::Application app{nullptr};
    ui::Window window;
    auto* list = new chatkit::ConversationListController();
    window.setRootViewController(list);
    window.makeKeyAndVisible();
    // The one recent conversation is the list's only row.
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);

    QStringList calls;
    kit().setConversationSelectedHook([&](ui::IndexPath path, realtime::ConversationPtr conversation,
                                          chatkit::ConversationListController* controller) {
        EXPECT_TRUE(onGuiThread());
        EXPECT_EQ(controller, list);
        calls << QStringLiteral("selected %1 %2").arg(path.row).arg(conversation->name());
    });
    const QRect row = list->tableView()->rectForRowAtIndexPath({0, 0});
    // A click on the middle of row 0 reports the row's index, the conversation and the list
    // controller.
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"selected 0 Pair"});

    // The program's actions replace the component's delete.
    calls.clear();
    int defaults = 0;
    // Receives the component's own actions; a returned list replaces them, and the one returned
    // action records the row it was used on.
    kit().setConversationEditActionsHook([&](ui::IndexPath, const QList<chatkit::RowAction>& own,
                                             realtime::ConversationPtr, chatkit::ConversationListController*) {
        defaults = int(own.size());
        return std::optional<QList<chatkit::RowAction>>(
            QList<chatkit::RowAction>{{"Mark", [&](ui::IndexPath p) { calls << QStringLiteral("mark %1").arg(p.row); }}});
    });
    list->tableView()->showDeleteButtonForRow({0, 0});
    ASSERT_NE(list->tableView()->deleteButton(), nullptr);
    // The swipe button shows the program's action instead of the component's delete.
    EXPECT_EQ(list->tableView()->deleteButton()->text(), "Mark");
    list->tableView()->deleteButton()->click();
    // The component offered one action of its own, its delete.
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(calls, QStringList{"mark 0"});
    // The program's action deleted nothing.
    EXPECT_EQ(kit().recentConversations().size(), 1);

    // No answer: the component's own delete, which tells the deleted hook.
    kit().setConversationEditActionsHook([](ui::IndexPath, const QList<chatkit::RowAction>&, realtime::ConversationPtr,
                                            chatkit::ConversationListController*) { return std::nullopt; });
    kit().setConversationDeletedHook([&](ui::IndexPath path, realtime::ConversationPtr conversation,
                                         chatkit::ConversationListController* controller) {
        EXPECT_EQ(controller, list);
        calls << QStringLiteral("deleted %1 %2").arg(path.row).arg(conversation->name());
    });
    list->tableView()->showDeleteButtonForRow({0, 0});
    // The component's own delete shows its localized title.
    EXPECT_EQ(list->tableView()->deleteButton()->text(), "删除");
    list->tableView()->deleteButton()->click();
    // Both rounds' calls, in order: the program's action, then the component's delete reported
    // through the deleted hook.
    EXPECT_EQ(calls, (QStringList{"mark 0", "deleted 0 Pair"}));
    EXPECT_TRUE(kit().recentConversations().isEmpty());
    // The own delete also removes the row from the list.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(HooksTest, TappingALocationMessageAsksForItsPreview) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    // A location message carries its text, latitude and longitude in a JSON payload.
    send(pair, Message::typedMessage(chatkit::kMediaTypeLocation,
                                     QJsonObject{{"text", "Harbour"}, {"latitude", 31.25}, {"longitude", 121.5}}));
    QStringList previews;
    kit().setPreviewLocationMessageHook([&](const chatkit::Location& location, const QString& text) {
        EXPECT_TRUE(onGuiThread());
        previews << QStringLiteral("%1 %2 %3").arg(text).arg(location.latitude).arg(location.longitude);
    });
    auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                      pair->conversationId());
    Shown shown = showConversation(controller);
    ASSERT_TRUE(waitUntil([&] { return controller->messages().size() == 1; }));
    // The row's rectangle is moved into viewport coordinates before clicking.
    const QRect row = controller->messageTable()->rectForRowAtIndexPath({0, 0}).translated(
        -controller->messageTable()->contentOffset().toPoint());
    QTest::mouseClick(controller->messageTable()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(waitUntil([&] { return !previews.isEmpty(); }));
    // The preview gets the payload's text and coordinates; QString::arg prints the doubles as
    // 31.25 and 121.5.
    EXPECT_EQ(previews, QStringList{"Harbour 31.25 121.5"});
}

TEST_F(HooksTest, AFailedSendIsTakenBackAndReportedThroughTheNotificationHook) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    QStringList notes;
    kit().setShowNotificationHook([&](ui::ViewController* c, const QString& title, const QString&, int type) {
        EXPECT_TRUE(onGuiThread());
        EXPECT_NE(c, nullptr);
        notes << QStringLiteral("%1 %2").arg(type).arg(title);
    });
    auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                      pair->conversationId());
    Shown shown = showConversation(controller);
    ASSERT_TRUE(waitUntil([&] { return controller->isLoaded(); }));
    controller->sendTextMessage("goes out");
    // Waits until the local id is replaced, so this send has been acknowledged.
    ASSERT_TRUE(waitUntil([&] { return controller->messages().size() == 1 &&
                                     !controller->messages()[0].messageId().startsWith("local-"); }));
    // An acknowledged send notifies nothing.
    EXPECT_TRUE(notes.isEmpty());

    // Closed session: the send fails, and the message does not stay as if sent.
    std::optional<bool> closed;
    // The session is closed so that the next send cannot go out.
    kit().client()->close([&](bool ok, const realtime::Error&) { closed = ok; });
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
    controller->sendTextMessage("stays home");
    ASSERT_TRUE(waitUntil([&] { return !notes.isEmpty(); }));
    // One notification of type 2 with the failure title.
    EXPECT_EQ(notes, QStringList{"2 发送失败"});
    // The failed message is taken out of the list; only the earlier, sent one stays.
    ASSERT_EQ(controller->messages().size(), 1);
    EXPECT_EQ(controller->messages()[0].text(), "goes out");
}

// A send the service refused because it ended the session for good (a
// password reset elsewhere) is taken back like any failed send; with a
// session-ended hook the program tells why, once, and the send says nothing
// of its own. Without one, the send's failure words are all there is.
TEST_F(HooksTest, ASendRefusedForARevokedSessionLeavesTheWordsToTheSessionEndedHook) {
    // With a session-ended hook, the send's own failure note is withheld; without one, that note
    // is the only word given.
    struct Case {
        const char* name;
        bool hook;
        QStringList notes;
    } cases[] = {{"with the hook", true, {}}, {"without one", false, {"2 发送失败"}}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has its own credential and its own peer. Revoking credential-2 is unaffected
        // by the credential-1 already revoked in the first round.
        const QString credential = QStringLiteral("credential-%1").arg(++round);
        realtime::ClientConfiguration config = configuration();
        config.sessionCredential = [credential](const QString&) { return credential; };
        kit().setRealtimeConfiguration(config);
        Client* peer = openClient(QStringLiteral("peer-%1").arg(round));
        ASSERT_EQ(openKit("me").code, 0);
        ConversationPtr pair = create(peer, "", {peer->clientId(), "me"}, {}, true);
        QStringList notes;
        kit().setShowNotificationHook([&](ui::ViewController*, const QString& title, const QString&, int type) {
            notes << QStringLiteral("%1 %2").arg(type).arg(title);
        });
        QList<int> ended;
        kit().setSessionEndedHook(c.hook ? chatkit::SessionEndedHook([&](const realtime::Error& e) { ended << e.code; })
                                         : chatkit::SessionEndedHook());
        auto* controller = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                          pair->conversationId());
        Shown shown = showConversation(controller);
        ASSERT_TRUE(waitUntil([&] { return controller->isLoaded(); }));
        {
            // Writes to the service store's database directly. BEGIN IMMEDIATE takes the write
            // lock before the credential is revoked.
            SQLite::Database db(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
            db.exec("BEGIN IMMEDIATE");
            ASSERT_FALSE(Store::revokeCredentials(db, {credential}).isError());
            db.exec("COMMIT");
        }
        controller->sendTextMessage("after the reset");
        // The message is taken back and the session is closed.
        ASSERT_TRUE(waitUntil([&] { return controller->messages().isEmpty() && !kit().isOpened(); }))
            << "taken back, and the session is over";
        // Waits for whichever signal this case expects to arrive first.
        if (c.hook) {
            ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !notes.isEmpty(); }));
        }
        // Lets queued events run, so a note sent after the hook was heard would show in the
        // comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(ended.isEmpty(), !c.hook);
        // Cleared so the next round starts without this round's hooks.
        kit().setShowNotificationHook({});
        kit().setSessionEndedHook({});
    }
}

TEST_F(HooksTest, AKickWith4111ReachesTheForcedReconnectionHookWithThePersonsAnswer) {
    ui::Application app{nullptr};
    ui::Window window;
    window.setRootViewController(new ui::ViewController());
    window.makeKeyAndVisible();
    ASSERT_EQ(openKit("doc").code, 0);

    // First the person cancels, then the person agrees to reconnect.
    for (bool grant : {false, true}) {
        SCOPED_TRACE(grant);
        QString answer = grant ? chatkit::localizedString("reconnect") : chatkit::localizedString("cancel");
        // Stands in for the person: taps the alert's button whose title matches the answer.
        ui::AlertController::setAnswerer([answer](ui::AlertController& alert) { alert.tapAction(answer); });
        QList<std::pair<int, bool>> calls;
        std::optional<bool> reopened;
        // A refusal is passed straight to the callback. A grant reopens with force, and the
        // outcome is handed to the callback.
        kit().setForceReconnectHook([&](const realtime::Error& error, bool granted, ConversationViewController*,
                                        chatkit::ReconnectCallback callback) {
            EXPECT_TRUE(onGuiThread());
            calls.append({error.code, granted});
            if (!granted) {
                callback(false, realtime::Error::make(0, "not granted"));
                return;
            }
            // The callback is captured by value, so it is still valid when the asynchronous
            // reopening completes.
            kit().openWithClientId(kit().clientId(), true, [&, callback](bool ok, const realtime::Error& e) {
                reopened = ok;
                callback(ok, e);
            });
        });
        // Another chat session of the same id, opened with force, kicks ours.
        Client* other = openClient("doc", ChatKit::kClientTag, true);
        ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
        // One call, with the kicked code and the person's answer.
        EXPECT_EQ(calls, (QList<std::pair<int, bool>>{{realtime::kErrorSessionKicked, grant}}));
        if (grant) {
            ASSERT_TRUE(waitUntil([&] { return reopened.has_value(); }));
            EXPECT_TRUE(*reopened);
            EXPECT_TRUE(kit().isOpened());
            EXPECT_TRUE(waitUntil([&] { return other->status() == realtime::ClientStatus::Closed; }))
                << "the forced reopening kicks the other";
        } else {
            EXPECT_FALSE(kit().isOpened());
            // After a refusal the session stays closed but keeps its id.
            EXPECT_EQ(kit().clientId(), "doc") << "the id stays for a later reopening";
            // Reopened so the granting round starts from an open session.
            ASSERT_EQ(openKit("doc").code, 0);
        }
        ui::AlertController::setAnswerer({});
    }
}

// A session the service ended for good (its credential revoked, as a
// password reset elsewhere does) asks the person nothing and never reopens
// itself: the session-ended hook hears it, and hears a reopening refused so.
TEST_F(HooksTest, ARevokedSessionReachesTheSessionEndedHookAndIsNeverReopened) {
    ui::Application app{nullptr};
    ui::Window window;
    window.setRootViewController(new ui::ViewController());
    window.makeKeyAndVisible();
    realtime::ClientConfiguration config = configuration();
    // The session's credential is "old", revoked below.
    config.sessionCredential = [](const QString&) { return QStringLiteral("old"); };
    kit().setRealtimeConfiguration(config);
    ASSERT_EQ(openKit("doc").code, 0);
    QStringList alerts;
    // Records each alert's title and taps nothing; the list must stay empty.
    ui::AlertController::setAnswerer([&](ui::AlertController& alert) { alerts << alert.title(); });
    int reconnections = 0;
    // Counts reconnection requests, which must stay at zero.
    kit().setForceReconnectHook([&](const realtime::Error&, bool, ConversationViewController*,
                                    chatkit::ReconnectCallback) { ++reconnections; });
    QList<int> ended;
    kit().setSessionEndedHook([&](const realtime::Error& error) {
        EXPECT_TRUE(onGuiThread());
        ended << error.code;
    });

    {
        // Revokes "old" directly in the service's database, inside a write transaction taken at
        // once.
        SQLite::Database db(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        db.exec("BEGIN IMMEDIATE");
        ASSERT_FALSE(Store::revokeCredentials(db, {QStringLiteral("old")}).isError());
        db.exec("COMMIT");
    }
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended, QList<int>{realtime::kErrorSessionRevoked});
    EXPECT_FALSE(kit().isOpened());
    // A reopening is refused with the revoked code and is reported to the session-ended hook a
    // second time.
    EXPECT_EQ(openKit("doc").code, realtime::kErrorSessionRevoked);
    EXPECT_EQ(ended, (QList<int>{realtime::kErrorSessionRevoked, realtime::kErrorSessionRevoked}));
    EXPECT_TRUE(alerts.isEmpty()) << "no offline question";
    EXPECT_EQ(reconnections, 0);
    ui::AlertController::setAnswerer({});
}

TEST_F(HooksTest, OpeningNeedsTheApplicationIdentifierAndKey) {
    // With an empty identifier and key, opening fails with kErrorInvalidArgument and the kit stays
    // closed.
    kit().setAppId("", "");
    realtime::Error error = openKit("doc");
    EXPECT_EQ(error.code, realtime::kErrorInvalidArgument);
    EXPECT_FALSE(kit().isOpened());
    kit().setAppId("app", "key");
    EXPECT_EQ(openKit("doc").code, 0);
    EXPECT_EQ(kit().clientId(), "doc");
    std::optional<bool> closed;
    // Closing reports success and clears the client id.
    kit().closeWithCallback([&](bool ok, const realtime::Error&) { closed = ok; });
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
    EXPECT_TRUE(*closed);
    EXPECT_EQ(kit().clientId(), "");
}

}  // namespace
}  // namespace chatkittest
