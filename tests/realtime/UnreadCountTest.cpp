// Unread counts kept as messages arrive and read marks move: after each way
// the service changes them, every member's count is what counting the
// messages past its read mark (its own left out) gives; a folder from before
// the counts were kept gets them on its next open.
#include <QDir>
#include <QHash>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>

#include "RealtimeFixture.h"
#include "realtime/OperatorConversations.h"
#include "realtime/Store.h"

using namespace realtimetest;

namespace {

class UnreadCountTest : public StoreFolder {
protected:
    QString databasePath() const { return Store::databasePath(dataDir()); }

    // Each member's count as `reader` answers it (the fixture's store by default).
    static QHash<QString, int> countsOf(Store& reader, const QString& conversationId) {
        ConversationData members;
        EXPECT_FALSE(reader.fetchConversation(conversationId, QString(), {conversationId}, &members).isError());
        QHash<QString, int> counts;
        for (const QString& member : members.members) {
            ConversationData seen;
            EXPECT_FALSE(reader.fetchConversation(conversationId, member, {}, &seen).isError());
            counts.insert(member, seen.unreadMessagesCount);
        }
        return counts;
    }
    QHash<QString, int> countsOf(const QString& conversationId) { return countsOf(*store, conversationId); }

    // Every member of every conversation: the kept count against the messages counted.
    void expectEveryCountAsCounted(const std::string& step) {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(db,
                             "SELECT r.conversation_id, r.client_id, (SELECT COUNT(*) FROM rt_messages m "
                             "WHERE m.conversation_id = r.conversation_id AND m.seq > r.read_seq "
                             "AND m.sender <> r.client_id) FROM rt_members r");
        int rows = 0;
        while (st.executeStep()) {
            ++rows;
            const QString conversation = QString::fromUtf8(st.getColumn(0).getText());
            const QString member = QString::fromUtf8(st.getColumn(1).getText());
            ConversationData seen;
            ASSERT_FALSE(store->fetchConversation(conversation, member, {}, &seen).isError());
            EXPECT_EQ(seen.unreadMessagesCount, st.getColumn(2).getInt())
                << step << ": " << member.toStdString() << " in " << conversation.toStdString();
        }
        EXPECT_GT(rows, 0);
    }

    Error send(const QString& conversationId, const QString& sender, const QString& id = QString()) {
        Message message = Message::textMessage(QStringLiteral("text"));
        if (!id.isEmpty()) message.setStored(id, QString(), QString(), 0, 0);  // as a client retrying
        return store->sendMessage(conversationId, sender, 0, &message);
    }

    // Sends from within a caller's transaction, as the operator's seeding does.
    Error sendWithin(const QString& conversationId, const QString& sender, bool commit) {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(testsupport::kProcessBoundMs);
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        Error error;
        auto within = Store::within(db, dataDir(), &error);
        if (!within) return error;
        Message message = Message::textMessage(QStringLiteral("seeded"));
        error = within->sendMessage(conversationId, sender, 0, &message);
        within.reset();
        if (commit && !error.isError()) tx.commit();
        return error;
    }

    // A row put into the messages table by a writer of its own, which moves no read mark.
    Error writeStraight(const QString& conversationId, const QString& sender) {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(testsupport::kProcessBoundMs);
        SQLite::Statement insert(db, "INSERT INTO rt_messages(id, conversation_id, sender, media_type, content, "
                                     "sent_at, origin_session) VALUES(lower(hex(randomblob(16))), ?, ?, -1, "
                                     "'{\"type\":-1,\"text\":\"raw\"}', 1, 0)");
        insert.bind(1, conversationId.toStdString());
        insert.bind(2, sender.toStdString());
        insert.exec();
        return Error::none();
    }

};

TEST_F(UnreadCountTest, CountsFollowEveryWayMessagesAndMarksChange) {
    ConversationData pair;
    ASSERT_FALSE(store->createConversation("alice", QString(), {"alice", "bob"}, {}, true, &pair).isError());
    const QString p = pair.conversationId;
    const QString g = QStringLiteral("group");
    ASSERT_FALSE(store->ensureConversation(g, QStringLiteral("组"), {"alice", "bob"}, {}, kGroupMemberLimit, nullptr)
                     .isError());
    const QString retried = QStringLiteral("0123456789abcdef0123456789abcdef");

    struct Step {
        const char* what;
        std::function<Error()> act;
        int outcome;
        QString conversation;
        QHash<QString, int> expected;
    };
    const std::vector<Step> steps = {
        {"messages count for the reader, never for their sender",
         [&] { send(p, "alice"); return send(p, "alice", retried); }, kErrorNone, p, {{"alice", 0}, {"bob", 2}}},
        {"sending marks the sender's reading up to its own message",
         [&] { return send(p, "bob"); }, kErrorNone, p, {{"alice", 1}, {"bob", 0}}},
        {"a retried message id stores nothing and counts nothing",
         [&] { return send(p, "alice", retried); }, kErrorNone, p, {{"alice", 1}, {"bob", 0}}},
        {"a sender who is no member is refused and counts nothing",
         [&] { return send(p, "mallory"); }, kErrorConversationInvalid, p, {{"alice", 1}, {"bob", 0}}},
        {"a read mark clears the reader's count alone",
         [&] { send(p, "bob"); return store->markAsRead(p, "alice"); }, kErrorNone, p, {{"alice", 0}, {"bob", 0}}},
        {"a group counts for each reader",
         [&] { send(g, "alice"); send(g, "alice"); return send(g, "bob"); }, kErrorNone, g, {{"alice", 1}, {"bob", 0}}},
        {"a member the service adds later starts at none",
         [&] { return store->addMember(g, "carol"); }, kErrorNone, g, {{"alice", 1}, {"bob", 0}, {"carol", 0}}},
        {"a member added with others starts at none",
         [&] { send(g, "alice"); return store->addMembers(g, {"carol", "dave"}); }, kErrorNone, g,
         {{"alice", 0}, {"bob", 1}, {"carol", 1}, {"dave", 0}}},
        {"a client joining starts at none",
         [&] {
             ConversationData joined;
             return store->joinConversation(g, "erin", {g}, &joined);
         },
         kErrorNone, g, {{"alice", 0}, {"bob", 1}, {"carol", 1}, {"dave", 0}, {"erin", 0}}},
        {"the operator's say counts like a client's message",
         [&] { return OperatorConversations::say(dataDir(), "carol", QString(), g, Message::textMessage("问候")); },
         kErrorNone, g, {{"alice", 1}, {"bob", 2}, {"carol", 0}, {"dave", 1}, {"erin", 1}}},
        {"the operator's say to a peer counts in their one-to-one conversation",
         [&] { return OperatorConversations::say(dataDir(), "bob", "alice", QString(), Message::textMessage("在吗")); },
         kErrorNone, p, {{"alice", 1}, {"bob", 0}}},
        {"a message written straight into the table counts like any other",
         [&] { return writeStraight(p, "bob"); }, kErrorNone, p, {{"alice", 2}, {"bob", 0}}},
        {"a send within a caller's transaction that rolls back counts nothing",
         [&] { return sendWithin(g, "dave", false); }, kErrorNone, g,
         {{"alice", 1}, {"bob", 2}, {"carol", 0}, {"dave", 1}, {"erin", 1}}},
        {"a send within a caller's transaction that commits counts",
         [&] { return sendWithin(g, "dave", true); }, kErrorNone, g,
         {{"alice", 2}, {"bob", 3}, {"carol", 1}, {"dave", 0}, {"erin", 2}}},
        {"marking read where nothing is new keeps none",
         [&] { store->markAsRead(g, "carol"); return store->markAsRead(g, "carol"); }, kErrorNone, g,
         {{"alice", 2}, {"bob", 3}, {"carol", 0}, {"dave", 0}, {"erin", 2}}},
        {"someone no member cannot mark a conversation read",
         [&] { return store->markAsRead(p, "carol"); }, kErrorConversationInvalid, p, {{"alice", 2}, {"bob", 0}}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.act().code, step.outcome) << step.what;
        EXPECT_EQ(countsOf(step.conversation), step.expected) << step.what;
        expectEveryCountAsCounted(step.what);
    }

    // A session back from offline gets the conversation with its count as it stands.
    qint64 cursor = 0;
    QList<Delivery> delivered;
    ASSERT_FALSE(store->pendingDeliveries("erin", -1, &cursor, &delivered).isError());
    ASSERT_FALSE(delivered.isEmpty());
    for (const Delivery& d : delivered) EXPECT_EQ(d.conversation.unreadMessagesCount, 2);
}

// The tables as a folder made before unread counts were kept has them.
constexpr char kSchemaBeforeCounts[] = R"(
CREATE TABLE rt_conversations(
  id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', attributes TEXT NOT NULL DEFAULT '{}',
  creator TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  member_limit INTEGER NOT NULL, unique_key TEXT, member_count INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX rt_conversations_unique ON rt_conversations(unique_key) WHERE unique_key IS NOT NULL;
CREATE TABLE rt_members(
  conversation_id TEXT NOT NULL, client_id TEXT NOT NULL, position INTEGER NOT NULL,
  joined_seq INTEGER NOT NULL, read_seq INTEGER NOT NULL,
  PRIMARY KEY(conversation_id, client_id)) WITHOUT ROWID;
CREATE INDEX rt_members_client ON rt_members(client_id);
CREATE INDEX rt_members_position ON rt_members(conversation_id, position);
CREATE TABLE rt_messages(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, conversation_id TEXT NOT NULL,
  sender TEXT NOT NULL, media_type INTEGER NOT NULL, content TEXT NOT NULL, sent_at INTEGER NOT NULL,
  origin_session INTEGER NOT NULL);
CREATE INDEX rt_messages_conversation ON rt_messages(conversation_id, seq);
CREATE TABLE rt_sessions(
  id INTEGER PRIMARY KEY AUTOINCREMENT, client_id TEXT NOT NULL, tag TEXT NOT NULL, state TEXT NOT NULL,
  opened_at INTEGER NOT NULL, pid INTEGER NOT NULL);
CREATE INDEX rt_sessions_client ON rt_sessions(client_id, tag, state);
CREATE TABLE rt_service(id TEXT NOT NULL);
INSERT INTO rt_service(id) VALUES('0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f');
CREATE TRIGGER rt_members_counted AFTER INSERT ON rt_members BEGIN
  UPDATE rt_conversations SET member_count = member_count + 1 WHERE id = NEW.conversation_id;
END;
CREATE TRIGGER rt_members_uncounted AFTER DELETE ON rt_members BEGIN
  UPDATE rt_conversations SET member_count = member_count - 1 WHERE id = OLD.conversation_id;
END;
INSERT INTO rt_conversations(id, created_at, updated_at, member_limit, unique_key)
  VALUES('pair', 1, 1, 500, 'alice' || char(31) || 'bob'), ('group', 1, 1, 50000, NULL), ('quiet', 1, 1, 500, NULL);
INSERT INTO rt_members(conversation_id, client_id, position, joined_seq, read_seq) VALUES
  ('pair', 'alice', 0, 0, 1), ('pair', 'bob', 1, 0, 1),
  ('group', 'alice', 0, 0, 6), ('group', 'bob', 1, 0, 0), ('group', 'carol', 2, 5, 5),
  ('quiet', 'alice', 0, 0, 0);
INSERT INTO rt_messages(seq, id, conversation_id, sender, media_type, content, sent_at, origin_session) VALUES
  (1, 'm1', 'pair', 'alice', -1, '{"type":-1,"text":"a"}', 1, 0),
  (2, 'm2', 'pair', 'bob', -1, '{"type":-1,"text":"b"}', 2, 0),
  (3, 'm3', 'pair', 'alice', -1, '{"type":-1,"text":"c"}', 3, 0),
  (4, 'm4', 'pair', 'alice', -1, '{"type":-1,"text":"d"}', 4, 0),
  (5, 'm5', 'group', 'bob', -1, '{"type":-1,"text":"e"}', 5, 0),
  (6, 'm6', 'group', 'alice', -1, '{"type":-1,"text":"f"}', 6, 0),
  (7, 'm7', 'group', 'bob', -1, '{"type":-1,"text":"g"}', 7, 0);
)";

TEST_F(UnreadCountTest, AFolderFromBeforeGetsItsCountsOnItsNextOpen) {
    store.reset();
    QFile::remove(databasePath());
    {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(kSchemaBeforeCounts);
    }
    // Past each read mark, only the others' messages count: bob's own second
    // message in the pair and alice's in the group are not his or hers to read.
    const QHash<QString, int> pairCounts{{"alice", 1}, {"bob", 2}};
    const QHash<QString, int> groupCounts{{"alice", 1}, {"bob", 1}, {"carol", 2}};
    const QHash<QString, int> quietCounts{{"alice", 0}};

    {
        // A reader's connection changes nothing in the folder and counts as before.
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
        Error error;
        auto reader = Store::within(db, dataDir(), &error);
        ASSERT_TRUE(reader) << error.localizedDescription.toStdString();
        EXPECT_EQ(countsOf(*reader, "pair"), pairCounts);
        EXPECT_EQ(countsOf(*reader, "group"), groupCounts);
    }

    Error error;
    store = Store::open(dataDir(), &error);
    ASSERT_TRUE(store) << error.localizedDescription.toStdString();
    EXPECT_EQ(countsOf("pair"), pairCounts);
    EXPECT_EQ(countsOf("group"), groupCounts);
    EXPECT_EQ(countsOf("quiet"), quietCounts);
    expectEveryCountAsCounted("after the upgrade");

    // Opened again, nothing is counted twice; new messages and marks count on.
    store.reset();
    store = Store::open(dataDir(), &error);
    ASSERT_TRUE(store);
    ASSERT_FALSE(send("pair", "alice").isError());
    ASSERT_FALSE(store->markAsRead("group", "carol").isError());
    ASSERT_FALSE(send("group", "carol").isError());
    EXPECT_EQ(countsOf("pair"), (QHash<QString, int>{{"alice", 0}, {"bob", 3}}));
    EXPECT_EQ(countsOf("group"), (QHash<QString, int>{{"alice", 2}, {"bob", 2}, {"carol", 0}}));
    expectEveryCountAsCounted("after the upgrade and new messages");
}

}  // namespace
