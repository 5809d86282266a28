// The store's read of what is pending delivery to a session: what a read
// costs, and that reading on from each read's cursor hands a client every
// message of its conversations once, in order, however far apart they lie.
#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <vector>

#include "RealtimeFixture.h"
#include "realtime/Store.h"

using namespace realtimetest;

namespace {

class PendingReadTest : public StoreFolder {
protected:
    // Runs `work` on a store within one transaction of a connection of its
    // own, as the operator's seeding does: thousands of writes, one commit.
    void within(const std::function<void(Store&)>& work) {
        SQLite::Database db(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(testsupport::kProcessBoundMs);
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        Error error;
        auto seeding = Store::within(db, dataDir(), &error);
        ASSERT_TRUE(seeding) << error.localizedDescription.toStdString();
        work(*seeding);
        seeding.reset();
        tx.commit();
    }

    static QString conversationOf(Store& store, const QString& creator, const QStringList& members,
                                  bool unique = true) {
        ConversationData made;
        const Error error = store.createConversation(creator, QString(), members, {}, unique, &made);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
        return made.conversationId;
    }

    static void send(Store& store, const QString& conversationId, const QString& sender, const QString& text,
                     qint64 session = 0) {
        Message message = Message::textMessage(text);
        const Error error = store.sendMessage(conversationId, sender, session, &message);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
    }

    // Reads on from `cursor` until it stops moving; the texts handed, in order.
    QStringList readAll(const QString& clientId, qint64 session, int batch, qint64* cursor, int* reads) {
        QStringList texts;
        *reads = 0;
        for (qint64 before = -1; before != *cursor && *reads < 10000;) {
            before = *cursor;
            QList<Delivery> found;
            const Error error = store->pendingDeliveries(clientId, session, cursor, &found, batch);
            EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
            EXPECT_LE(found.size(), batch);
            ++*reads;
            for (const Delivery& delivery : found) {
                EXPECT_EQ(delivery.conversation.conversationId, delivery.message.conversationId());
                texts << delivery.message.text();
            }
        }
        return texts;
    }
};

// A doctor in thousands of conversations: a read of the few messages that
// came costs what a client in one conversation pays for the same few, not a
// look into each of the doctor's conversations. Steps are counted by the
// store's interrupt check, asked every thousand steps of its statements.
TEST_F(PendingReadTest, AReadCostsWhatItFindsNotTheClientsConversations) {
    constexpr int kConversations = 2000;
    QStringList doctors;
    QString pair;
    within([&](Store& seeding) {
        for (int i = 0; i < kConversations; ++i)
            doctors << conversationOf(seeding, "doctor", {"doctor", QStringLiteral("patient%1").arg(i)});
        pair = conversationOf(seeding, "alice", {"alice", "bob"});
    });
    within([&](Store& seeding) {
        for (int i = 0; i < 5; ++i) {
            send(seeding, doctors[i * 577 % kConversations], QStringLiteral("patient%1").arg(i * 577 % kConversations),
                 QStringLiteral("to the doctor %1").arg(i));
            send(seeding, pair, "alice", QStringLiteral("to bob %1").arg(i));
        }
    });

    const auto stepsOfRead = [&](const QString& clientId, QStringList* texts) {
        int thousands = 0;
        store->setInterruptCheck([&] {
            ++thousands;
            return false;
        });
        qint64 cursor = 0;
        QList<Delivery> found;
        EXPECT_FALSE(store->pendingDeliveries(clientId, 1, &cursor, &found).isError());
        store->setInterruptCheck(nullptr);
        for (const Delivery& delivery : found) texts->append(delivery.message.text());
        return thousands;
    };
    QStringList doctorsTexts, bobsTexts;
    const int doctorsSteps = stepsOfRead("doctor", &doctorsTexts);
    const int bobsSteps = stepsOfRead("bob", &bobsTexts);
    EXPECT_EQ(doctorsTexts, (QStringList{"to the doctor 0", "to the doctor 1", "to the doctor 2", "to the doctor 3",
                                         "to the doctor 4"}));
    EXPECT_EQ(bobsTexts, (QStringList{"to bob 0", "to bob 1", "to bob 2", "to bob 3", "to bob 4"}));
    EXPECT_LE(doctorsSteps, bobsSteps + 2) << "thousands of steps for the doctor against " << bobsSteps << " for bob";
}

// Bob's messages lie far apart among other conversations' and reads hand two
// at most: reading on from each cursor hands every message of his
// conversations once, in order, and no other: not those of a conversation
// before he joined it, nor those his own session sent, while his sends from
// elsewhere come. The cursor ends at the newest message.
TEST_F(PendingReadTest, ReadingOnHandsEveryMessageOfTheClientsConversationsOnceInOrder) {
    constexpr qint64 kSession = 7;
    qint64 newest = 0;
    within([&](Store& seeding) {
        const QString pair = conversationOf(seeding, "alice", {"alice", "bob"});
        const QString others = conversationOf(seeding, "carol", {"carol", "dave"});
        const QString later = conversationOf(seeding, "erin", {"erin", "frank"}, false);
        int n = 0;
        const auto chatter = [&](int count) {
            for (int i = 0; i < count; ++i) send(seeding, others, "carol", QStringLiteral("other %1").arg(++n));
        };
        chatter(150);
        send(seeding, pair, "alice", "a1");
        send(seeding, pair, "alice", "a2");
        send(seeding, pair, "alice", "a3");
        chatter(45);
        send(seeding, later, "erin", "before bob joined");
        send(seeding, pair, "bob", "from this session", kSession);
        chatter(300);
        ASSERT_FALSE(seeding.addMember(later, "bob").isError());
        send(seeding, pair, "bob", "from bob elsewhere");
        chatter(39);
        send(seeding, later, "erin", "e1");
        chatter(41);
        Message last = Message::textMessage("a4");
        ASSERT_FALSE(seeding.sendMessage(pair, "alice", 0, &last).isError());
        chatter(7);
        newest = last.sequence() + 7;
    });
    const QStringList expected{"a1", "a2", "a3", "from bob elsewhere", "e1", "a4"};

    for (const int batch : {2, 500}) {
        qint64 cursor = 0;
        int reads = 0;
        EXPECT_EQ(readAll("bob", kSession, batch, &cursor, &reads), expected) << "batches of " << batch;
        EXPECT_EQ(cursor, newest) << "batches of " << batch;
        // Read again from where it stands: nothing more.
        EXPECT_EQ(readAll("bob", kSession, batch, &cursor, &reads), QStringList()) << "batches of " << batch;
        EXPECT_EQ(reads, 1);
    }
}

// A catch-up hands a conversation's messages over several reads: each read
// hands the conversation as it stands then, whatever another connection or
// this one wrote since the read before (a message, a read mark, attributes).
TEST_F(PendingReadTest, EachReadHandsTheConversationAsItStandsAfterWhatWasWrittenSince) {
    struct Case {
        const char* what;
        std::function<void(Store& other, Store& own, const QString& id)> write;
        std::function<void(const ConversationData&)> check;
    };
    const std::vector<Case> cases{
        {"another connection sends",
         [](Store& other, Store&, const QString& id) { send(other, id, "alice", "late"); },
         [](const ConversationData& c) {
             EXPECT_EQ(c.unreadMessagesCount, 5);
             ASSERT_TRUE(c.lastMessage);
             EXPECT_EQ(c.lastMessage->text(), "late");
         }},
        {"another connection changes the attributes",
         [](Store& other, Store&, const QString& id) {
             ConversationData updated;
             EXPECT_FALSE(other.updateAttributes(id, "alice", {{"topic", "changed"}}, &updated).isError());
         },
         [](const ConversationData& c) { EXPECT_EQ(c.attributes.value("topic").toString(), "changed"); }},
        {"another connection marks it read",
         [](Store& other, Store&, const QString& id) { EXPECT_FALSE(other.markAsRead(id, "bob").isError()); },
         [](const ConversationData& c) { EXPECT_EQ(c.unreadMessagesCount, 0); }},
        {"this connection marks it read",
         [](Store&, Store& own, const QString& id) { EXPECT_FALSE(own.markAsRead(id, "bob").isError()); },
         [](const ConversationData& c) { EXPECT_EQ(c.unreadMessagesCount, 0); }},
    };
    Error error;
    auto other = Store::open(dataDir(), &error);
    ASSERT_TRUE(other) << error.localizedDescription.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 cursor = 0;
        int reads = 0;
        readAll("bob", 1, 500, &cursor, &reads);  // what earlier cases left
        QString id;
        within([&](Store& seeding) {
            id = conversationOf(seeding, "alice", {"alice", "bob"}, false);
            for (int i = 1; i <= 4; ++i) send(seeding, id, "alice", QStringLiteral("m%1").arg(i));
        });
        QList<Delivery> first;
        ASSERT_FALSE(store->pendingDeliveries("bob", 1, &cursor, &first, 2).isError());
        ASSERT_EQ(first.size(), 2);
        EXPECT_EQ(first[0].conversation.unreadMessagesCount, 4);
        c.write(*other, *store, id);
        QList<Delivery> second;
        ASSERT_FALSE(store->pendingDeliveries("bob", 1, &cursor, &second, 2).isError());
        ASSERT_EQ(second.size(), 2);
        EXPECT_EQ(second[0].message.text(), "m3");
        c.check(second[0].conversation);
        c.check(second[1].conversation);
    }
}

}  // namespace
