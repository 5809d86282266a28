// Conversations: creation, joining and its refusals, attribute updates,
// queries and message history.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

#include "RealtimeFixture.h"
#include "realtime/Store.h"

using namespace realtimetest;

namespace {

using ConversationTest = RealtimeFixture;

// The test creates as alice and checks that each field given to create comes back unchanged, and
// that a fresh record carries the same create and update time.
TEST_F(ConversationTest, CreateKeepsNameMembersAttributesAndTimes) {
    Client* alice = openClient("alice");
    // lastMessageTime is given as 0 so that the attribute round trip covers a number as well as a
    // string.
    const QJsonObject attributes{{"status", "待处理"}, {"lastMessageTime", 0}};
    ConversationPtr c = create(alice, "咨询", {"alice", "doctor001"}, attributes);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name(), "咨询");
    EXPECT_EQ(c->members(), (QStringList{"alice", "doctor001"}));
    EXPECT_EQ(c->attributes(), attributes);
    EXPECT_EQ(c->creator(), "alice");
    EXPECT_GT(c->createAt(), 0);
    EXPECT_EQ(c->updateAt(), c->createAt());

    // Another member sees the same record; the creator is added when left out.
    Client* doctor = openClient("doctor001");
    // fetch returns the conversation and its error as a pair, and the structured binding unpacks
    // both so that a failed fetch prints the service's description.
    auto [fetched, error] = fetch(doctor, c->conversationId());
    ASSERT_TRUE(fetched) << error.localizedDescription.toStdString();
    EXPECT_EQ(fetched->attributes(), attributes);
    EXPECT_EQ(fetched->members(), c->members());
    // The doctor lists only carol, so the expected members show the creator added in front of the
    // listed members: {"doctor001", "carol"}.
    ConversationPtr group = create(doctor, "g", {"carol"});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->members(), (QStringList{"doctor001", "carol"}));
}

TEST_F(ConversationTest, OneToOneConversationIsFoundAgainAndClosedToOthers) {
    Client* alice = openClient("alice");
    Client* bob = openClient("bob");
    // With unique set, a second create between the same two people yields the same conversation id
    // rather than a new record. This holds even when it is asked from the other side with the
    // members listed the other way round.
    ConversationPtr first = create(alice, "", {"bob"}, {}, /*unique=*/true);
    ConversationPtr again = create(bob, "", {"alice"}, {}, /*unique=*/true);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->conversationId(), again->conversationId());

    // Even where the service opened it to a third party, nobody else joins.
    Client* mallory = openClient("mallory");
    // openTo makes the conversation visible to a client without making it a member. fetch then
    // succeeds, but join must still be refused because a unique conversation stays between its two
    // members.
    openTo("mallory", first->conversationId());
    auto [seen, error] = fetch(mallory, first->conversationId());
    ASSERT_TRUE(seen);
    EXPECT_EQ(join(seen).code, kErrorConversationInvalid);
}

TEST_F(ConversationTest, JoinRefusesMissingAndFullConversations) {
    Client* owner = openClient("owner");
    Client* late = openClient("late");

    // An id that never existed already fails at fetch, with the same code that join gives below
    // for a removed conversation.
    auto [missing, fetchError] = fetch(late, "no-such-conversation");
    EXPECT_FALSE(missing);
    EXPECT_EQ(fetchError.code, kErrorConversationInvalid);

    // A conversation the service removed after it was fetched cannot be joined either.
    ConversationPtr doomed = create(owner, "doomed", {});
    // doomed has only its owner as a member, so late needs openTo before fetch can return it.
    openTo("late", doomed->conversationId());
    auto [doomedSeen, e0] = fetch(late, doomed->conversationId());
    ASSERT_TRUE(doomedSeen);
    {
        // The row is deleted through a second SQLite connection to the same database file. The
        // fetched object still exists in late's client while its record is gone, and exec
        // returning 1 proves the row was there.
        SQLite::Database db(realtime::Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement drop(db, "DELETE FROM rt_conversations WHERE id = ?");
        drop.bind(1, doomed->conversationId().toStdString());
        ASSERT_EQ(drop.exec(), 1);
    }
    // Only the stored row was removed, and join still fails with kErrorConversationInvalid.
    EXPECT_EQ(join(doomedSeen).code, kErrorConversationInvalid);

    QStringList members;
    // The loop runs from 1 to kDefaultMemberLimit - 1, giving one name fewer than the limit. The
    // creator that create adds brings the count to exactly the limit, which the next assertion
    // checks.
    for (int i = 1; i < realtime::kDefaultMemberLimit; ++i) members << QStringLiteral("m%1").arg(i);
    ConversationPtr full = create(owner, "full", members);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->members().size(), realtime::kDefaultMemberLimit);
    openTo("late", full->conversationId());
    auto [seen, error] = fetch(late, full->conversationId());
    ASSERT_TRUE(seen);
    // Joining a conversation already at the limit is refused, and the local member list is left
    // untouched.
    EXPECT_EQ(join(seen).code, kErrorConversationFull);
    EXPECT_EQ(seen->members().size(), realtime::kDefaultMemberLimit);

    Error tooMany;
    // Listing one name past the limit, plus the creator, makes create fail with the same full code
    // and return a null pointer.
    EXPECT_FALSE(create(owner, "too many", members + QStringList{"one-more"}, {}, false, &tooMany));
    EXPECT_EQ(tooMany.code, kErrorConversationFull);

    ConversationPtr open = create(owner, "open", {"m1"});
    openTo("late", open->conversationId());
    auto [openSeen, e2] = fetch(late, open->conversationId());
    ASSERT_TRUE(openSeen);
    EXPECT_EQ(join(openSeen).code, kErrorNone);
    // A successful join appends the joiner after the existing members, keeping their order.
    EXPECT_EQ(openSeen->members(), (QStringList{"owner", "m1", "late"}));
    // A second join by a member succeeds without adding a duplicate, so the count stays at three.
    EXPECT_EQ(join(openSeen).code, kErrorNone) << "joining twice is harmless";
    EXPECT_EQ(openSeen->members().size(), 3);
}

// Two clients hold their own objects for one conversation. An update changes the caller's copy at
// once, and it changes the other copy only when a delivered message brings fresh state.
TEST_F(ConversationTest, UpdateMergesAttributesAndKeepsEveryCopyEqualToTheStore) {
    Client* patient = openClient("patient");
    Client* doctor = openClient("doctor001");
    ConversationPtr mine = create(patient, "咨询", {"doctor001"},
                                  {{"status", "待处理"}, {"department", "内科"},
                                   {"myQuestion", "q"}, {"lastMessageContent", "hi"}});
    ASSERT_TRUE(mine);
    auto [theirs, e] = fetch(doctor, mine->conversationId());
    ASSERT_TRUE(theirs);
    const qint64 before = mine->updateAt();
    // The short wait lets the update's time differ from the creation time, so the strict
    // greater-than check on updateAt can hold.
    QTest::qWait(5);

    // Keys given replace, a null removes, the rest stays.
    ASSERT_EQ(update(mine, {{"status", "有新答复"}, {"lastMessageContent", QJsonValue::Null},
                            {"lastMessageTime", 1700000000123LL}}).code, kErrorNone);
    // The expected object traces the merge: status is replaced, lastMessageContent is dropped by
    // its null, and lastMessageTime is added. department and myQuestion are carried over from the
    // create.
    const QJsonObject expected{{"status", "有新答复"}, {"department", "内科"}, {"myQuestion", "q"},
                               {"lastMessageTime", 1700000000123LL}};
    EXPECT_EQ(mine->attributes(), expected);
    EXPECT_GT(mine->updateAt(), before);
    // The doctor's object was fetched before the update and nothing has reached it since, so it
    // still shows the old status.
    EXPECT_EQ(theirs->attributes().value("status").toString(), "待处理") << "not refreshed yet";

    // A delivered message brings the other side's object up to date.
    ASSERT_EQ(send(mine, Message::textMessage("hello")).second.code, kErrorNone);
    // waitUntil polls until the doctor's inbox records the typed message, since that delivery is
    // what refreshes the receiver's copy.
    ASSERT_TRUE(waitUntil([&] { return inbox(doctor).typed.size() == 1; }));
    // The conversation delivered with the message is the very object fetched earlier, compared by
    // raw pointer, so the client refreshes that object in place.
    EXPECT_EQ(inbox(doctor).conversations.first().get(), theirs.get()) << "one object per id";
    EXPECT_EQ(theirs->attributes(), expected);
    EXPECT_EQ(fetch(doctor, mine->conversationId()).first->attributes(), expected);

    // Opened to a client but not joined: still only members change it.
    Client* stranger = openClient("stranger");
    openTo("stranger", mine->conversationId());
    auto [seen, e2] = fetch(stranger, mine->conversationId());
    ASSERT_TRUE(seen);
    // A client that can see the conversation but has not joined it gets kErrorConversationInvalid.
    // The doctor's re-fetch shows the attributes unchanged.
    EXPECT_EQ(update(seen, {{"status", "x"}}).code, kErrorConversationInvalid);
    EXPECT_EQ(fetch(doctor, mine->conversationId()).first->attributes(), expected);
}

// Twelve conversations are made with a pause between each. Every third one (i = 0, 3, 6, 9) gets
// the second status value, and n stores the index for the numeric match.
TEST_F(ConversationTest, QueryFiltersByMemberAndAttributeAndOrders) {
    Client* alice = openClient("alice");
    QList<ConversationPtr> made;
    for (int i = 0; i < 12; ++i) {
        made << create(alice, QStringLiteral("c%1").arg(i), {"doctor001"},
                       {{"status", i % 3 == 0 ? "有新答复" : "待处理"}, {"n", i}});
        QTest::qWait(3);  // distinct times
    }
    Client* bob = openClient("bob");
    // bob's conversation also has the second status value, but alice is not a member, so it must
    // stay out of each of alice's results.
    create(bob, "not alice's", {"doctor001"}, {{"status", "有新答复"}});
    QTest::qWait(3);
    // Updating c4 after everything else makes it the most recently updated conversation, which
    // moves it to the front of the default order.
    ASSERT_EQ(update(made[4], {{"touched", true}}).code, kErrorNone);

    auto names = [](const QList<ConversationPtr>& list) {
        QStringList result;
        for (const auto& c : list) result << c->name();
        return result;
    };

    // Default: newest update first, at most 10.
    auto [byUpdate, e1] = find(alice->conversationQuery().whereMembersContain("alice"));
    ASSERT_EQ(e1.code, kErrorNone);
    // c4 comes first by its update, then c11 down to c2. The default limit of ten cuts off c1 and
    // c0.
    EXPECT_EQ(names(byUpdate),
              (QStringList{"c4", "c11", "c10", "c9", "c8", "c7", "c6", "c5", "c3", "c2"}));

    auto [newReplies, e2] = find(alice->conversationQuery()
                                     .whereMembersContain("alice")
                                     .whereKeyEqualTo("attr.status", "有新答复")
                                     .orderByDescending("createdAt")
                                     .setLimit(100));
    // Filtering on status and ordering by creation time, newest first, gives the indices divisible
    // by three in reverse order: 9, 6, 3, 0.
    EXPECT_EQ(names(newReplies), (QStringList{"c9", "c6", "c3", "c0"}));

    // Attribute matches compare typed JSON values: the integer 7 and the boolean true each find
    // exactly one conversation.
    auto [numeric, e3] = find(alice->conversationQuery().whereKeyEqualTo("attr.n", 7));
    EXPECT_EQ(names(numeric), QStringList{"c7"});
    auto [boolean, e4] = find(alice->conversationQuery().whereKeyEqualTo("attr.touched", true));
    EXPECT_EQ(names(boolean), QStringList{"c4"});
    auto [everyone, e5] = find(alice->conversationQuery()
                                   .whereKeyEqualTo("attr.status", "有新答复")
                                   .setLimit(100));
    // Without whereMembersContain, the query still returns only conversations alice belongs to, so
    // it finds four rather than five.
    EXPECT_EQ(everyone.size(), 4) << "bob's conversation is not alice's to find";

    struct Bad {
        const char* what;
        std::function<void(ConversationQuery&)> apply;
    };
    // Each bad query must answer kErrorInvalidArgument with an empty list. A filter key must be
    // attr. followed by one plain name. Ordering by name is refused although createdAt was
    // accepted above, and a limit of zero is refused.
    const Bad bad[] = {
        {"plain key", [](ConversationQuery& q) { q.whereKeyEqualTo("status", "x"); }},
        {"key with a quote", [](ConversationQuery& q) { q.whereKeyEqualTo("attr.a')--", "x"); }},
        {"nested path", [](ConversationQuery& q) { q.whereKeyEqualTo("attr.a.b", "x"); }},
        // A key is matched whole: no line break before or after a good one.
        {"key with a final line break", [](ConversationQuery& q) { q.whereKeyEqualTo("attr.status\n", "有新答复"); }},
        {"key with a line break first", [](ConversationQuery& q) { q.whereKeyEqualTo("attr.\nstatus", "有新答复"); }},
        {"order key", [](ConversationQuery& q) { q.orderByDescending("name"); }},
        {"limit", [](ConversationQuery& q) { q.setLimit(0); }},
    };
    for (const Bad& b : bad) {
        // Each case starts from a fresh query, so a bad setting from one row cannot carry into the
        // next.
        ConversationQuery q = alice->conversationQuery();
        b.apply(q);
        auto [found, error] = find(q);
        EXPECT_EQ(error.code, kErrorInvalidArgument) << b.what;
        EXPECT_TRUE(found.isEmpty()) << b.what;
    }
}

// Messages 0 to 24 are sent in order. Each page comes back oldest first, and the expected strings
// trace which window each argument selects.
TEST_F(ConversationTest, HistoryGivesTheLatestAndThoseBeforeOldestFirst) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "h", {"bob"});
    QList<Message> sent;
    for (int i = 0; i < 25; ++i) sent << send(c, Message::textMessage(QString::number(i))).first;
    ASSERT_EQ(sent.size(), 25);
    ASSERT_FALSE(sent.last().messageId().isEmpty());

    // The helper calls queryMessagesWithLimit when neither an id nor a time is given, and
    // queryMessagesBeforeId otherwise. It joins the texts with commas so that each page compares
    // as one string.
    auto query = [&](const QString& before, qint64 timestamp, int limit) {
        std::optional<QList<Message>> result;
        if (before.isEmpty() && timestamp == 0)
            c->queryMessagesWithLimit(limit, [&](QList<Message> m, const Error&) { result = m; });
        else
            c->queryMessagesBeforeId(before, timestamp, limit,
                                     [&](QList<Message> m, const Error&) { result = m; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        QStringList texts;
        for (const Message& m : result.value_or(QList<Message>{})) texts << m.text();
        return texts.join(',');
    };
    // The ten latest of 25 are messages 15 to 24.
    EXPECT_EQ(query({}, 0, 10), "15,16,17,18,19,20,21,22,23,24");
    // The ten messages before message 15 are 5 to 14.
    EXPECT_EQ(query(sent[15].messageId(), 0, 10), "5,6,7,8,9,10,11,12,13,14");
    // Only three messages precede message 3, so the page comes back short rather than padded.
    EXPECT_EQ(query(sent[3].messageId(), 0, 10), "0,1,2");
    EXPECT_EQ(query({}, sent[0].sendTimestamp(), 100), "") << "nothing is older than the first";
    // A time one past the last message's timestamp puts all 25 before it, and the limit of 100
    // keeps none out.
    EXPECT_EQ(query({}, sent.last().sendTimestamp() + 1, 100).split(',').size(), 25);
    EXPECT_EQ(query("unknown-id", 0, 3), "22,23,24") << "an unknown id without a time limits nothing";

    // lastMessage is set on the sender's object and also comes back on a fresh fetch, carrying the
    // sender's client id.
    ASSERT_TRUE(c->lastMessage());
    EXPECT_EQ(c->lastMessage()->text(), "24");
    auto [fetched, e] = fetch(alice, c->conversationId());
    EXPECT_EQ(fetched->lastMessage()->text(), "24");
    EXPECT_EQ(fetched->lastMessage()->clientId(), "alice");
}

// A 30 by 20 picture is saved as PNG. The stored message must carry those dimensions, and its file
// must lie under dataDir's files folder and still decode to that size.
TEST_F(ConversationTest, ImageMessageIsUploadedWithItsSize) {
    Client* alice = openClient("alice");
    Client* bob = openClient("bob");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString path = QDir(rootDir()).filePath("photo.png");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));

    auto [stored, error] = send(c, Message::imageMessage("图片", path));
    ASSERT_EQ(error.code, kErrorNone) << error.localizedDescription.toStdString();
    EXPECT_EQ(stored.mediaType(), kMediaTypeImage);
    EXPECT_EQ(stored.text(), "图片");
    EXPECT_EQ(stored.width(), 30);
    EXPECT_EQ(stored.height(), 20);
    // fileUrl is a file URL, and toLocalFile turns it back into a path so that its location and
    // contents can be checked.
    const QString file = QUrl(stored.fileUrl()).toLocalFile();
    EXPECT_TRUE(file.startsWith(QDir(dataDir()).filePath("files/")));
    EXPECT_EQ(QImage(file).size(), QSize(30, 20));

    // bob receives one typed message with the same URL and width as the sender's copy.
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 1; }));
    EXPECT_EQ(inbox(bob).typed.first().fileUrl(), stored.fileUrl());
    EXPECT_EQ(inbox(bob).typed.first().width(), 30);

    // Not an image: the send fails and nothing is stored.
    const QString text = QDir(rootDir()).filePath("notes.png");
    // The file has a .png name but text content, so only its contents can reveal that it is not a
    // picture.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    auto [failed, uploadError] = send(c, Message::imageMessage("图片", text));
    // The short wait gives a wrong delivery time to show up, yet bob still has only the first
    // message.
    EXPECT_EQ(uploadError.code, kErrorFileUploadFailed);
    QTest::qWait(100);
    EXPECT_EQ(inbox(bob).typed.size(), 1);
}

// The stored picture's name is the service's own; of the sent file's name
// only a plain suffix, matched whole, survives.
TEST_F(ConversationTest, AStoredPictureTakesOnlyAPlainSuffixFromItsFile) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const struct {
        const char* name;
        const char* storedSuffix;
    } cases[] = {
        {"photo.png", "png"}, {"shot.PNG", "png"}, {"line.png\n", ""}, {"first.\npng", ""}, {"bare", ""},
    };
    // Each row writes a real 8 by 6 PNG under the given name. An upper-case suffix comes out
    // lower-case, and a line break on either side of the dot, or no dot at all, leaves no suffix.
    for (const auto& row : cases) {
        // Line breaks are shown as a backslash and n, so a failing row's trace reads on one line.
        SCOPED_TRACE(QString::fromUtf8(row.name).replace('\n', "\\n").toStdString());
        const QString path = QDir(rootDir()).filePath(QString::fromUtf8(row.name));
        ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(path, "PNG"));
        auto [stored, error] = send(c, Message::imageMessage("图片", path));
        ASSERT_EQ(error.code, kErrorNone) << error.localizedDescription.toStdString();
        const QFileInfo file(QUrl(stored.fileUrl()).toLocalFile());
        EXPECT_TRUE(file.isFile());
        EXPECT_EQ(file.suffix(), row.storedSuffix);
        // No line break from the source name reaches the stored name, whichever side of the dot it
        // was on.
        EXPECT_FALSE(file.fileName().contains('\n'));
    }
}

// The configured fileUploader replaces the built-in upload. It records the path and answers with a
// URL and 640 by 480, which the stored message carries unchanged even though the picture is 4 by
// 4.
TEST_F(ConversationTest, ConfiguredUploaderTakesTheFile) {
    ClientConfiguration config = configuration();
    QStringList uploaded;
    // The answer points at a real file created inside dataDir/files, so it counts as one of the
    // service's own.
    const QString kept = QDir(dataDir()).filePath("files/kept.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(kept));
    QString answer = QUrl::fromLocalFile(kept).toString();
    config.fileUploader = [&](const QString& path, FileUploadCompletion done) {
        uploaded << path;
        // done is called with an empty error before the uploader returns.
        done(answer, 640, 480, {});
    };
    Client alice(config);
    ASSERT_EQ(openSync(&alice, "alice").code, kErrorNone);
    ConversationPtr c = create(&alice, "", {"bob"});
    auto [stored, error] = send(c, Message::imageMessage("图片", "/some/local.png"));
    ASSERT_EQ(error.code, kErrorNone);
    EXPECT_EQ(uploaded, QStringList{"/some/local.png"});
    EXPECT_EQ(stored.fileUrl(), answer);
    EXPECT_EQ(stored.width(), 640);
    EXPECT_EQ(stored.height(), 480);

    // An uploader that keeps the picture elsewhere is not the service's.
    answer = "https://files.example/1.png";
    // The uploader captures answer by reference, so the new web address reaches the send. The send
    // is refused even though the uploader reported no error.
    EXPECT_EQ(send(c, Message::imageMessage("图片", "/some/local.png")).second.code, kErrorInvalidArgument);
}

// Every member's device opens an image message's picture: the service takes
// only one it keeps, whatever address a sender writes in.
TEST_F(ConversationTest, ImageMessagesNameOnlyTheServicesOwnFiles) {
    Client* alice = openClient("alice");
    Client* bob = openClient("bob");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString path = QDir(rootDir()).filePath("photo.png");
    ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB32).save(path));
    auto [uploaded, error] = send(c, Message::imageMessage("图片", path));
    ASSERT_EQ(error.code, kErrorNone);
    const QString files = QDir(dataDir()).filePath("files");
    // A symbolic link inside the files folder points at the picture outside it, so a path is
    // judged by where it really leads.
    ASSERT_TRUE(QFile::link(path, files + "/link.png"));
    struct Case {
        const char* what;
        QString url;
        int expected;
    } cases[] = {
        {"a kept picture", uploaded.fileUrl(), kErrorNone},
        {"a device", "file:///dev/zero", kErrorInvalidArgument},
        {"a file elsewhere", QUrl::fromLocalFile(path).toString(), kErrorInvalidArgument},
        {"a link out of the store", QUrl::fromLocalFile(files + "/link.png").toString(), kErrorInvalidArgument},
        {"a way out by name", QUrl::fromLocalFile(files).toString() + "/../service.db", kErrorInvalidArgument},
        {"a web address", "https://example.org/a.png", kErrorInvalidArgument},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // setFile writes the URL straight into a typed message, with no upload, so the service
        // alone must judge the address.
        Message message = Message::typedMessage(kMediaTypeImage, QJsonObject{{"text", "图片"}});
        message.setFile(row.url, 30, 20);
        EXPECT_EQ(send(c, message).second.code, row.expected);
    }
    // Bob gets the upload and the one kept picture sent on, nothing else.
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 2; }));
    // carol's later text to bob is a marker. Once bob holds it as his third message, bob has
    // received only two images, the upload and the kept picture, so none of the five refused ones
    // reached him.
    ConversationPtr again = create(openClient("carol"), "", {"bob"}, {}, true);
    ASSERT_EQ(send(again, Message::textMessage("after")).second.code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 3; }));
    // The second message is the resend of the kept picture with the same URL.
    EXPECT_EQ(inbox(bob).typed[1].fileUrl(), uploaded.fileUrl());
    EXPECT_EQ(inbox(bob).typed[2].text(), "after");
}

}  // namespace
