// What the realtime service stores at most: a message's text and the whole
// message, a conversation's name and attributes, how deep their values nest,
// an image file.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include "RealtimeFixture.h"
#include "realtime/LocalFileStore.h"
#include "support/NestedJson.h"

using namespace realtime;

namespace {

// StoreFolder supplies a store over a data folder. SetUp adds an alice–bob chat that the tests
// send to and update.
class RealtimeBoundsTest : public realtimetest::StoreFolder {
protected:
    void SetUp() override {
        StoreFolder::SetUp();
        // The chat is created with no attributes, and later checks rely on them starting empty.
        ASSERT_FALSE(store->createConversation("alice", "chat", {"alice", "bob"}, {}, false, &chat).isError());
    }
    ConversationData chat;

    using Kind = testsupport::Nesting;
    // Builds a JSON value nested `levels` deep in the given shape, with a string at the innermost
    // level.
    static QJsonValue nested(Kind kind, int levels) { return testsupport::nestedJson(kind, levels, QStringLiteral("待处理")); }
};

}  // namespace

TEST_F(RealtimeBoundsTest, MessagesBeyondTheBoundsAreRefusedAndNotStored) {
    struct Case {
        const char* what;
        Message message;
        int expected;
    };
    // The text bound is kMaximumTextLength characters. The last case is 5000 + 1 + 4999 = 10,000,
    // counting the newline, and is the only one accepted. The 70,000-character attribute is
    // refused even with a two-letter text, so the whole message is bounded too.
    const QList<Case> cases = {
        {"a chat text of 4 Mi characters", Message::textMessage(QString(4 * 1024 * 1024, QChar(u'字'))), kErrorTooLong},
        {"a chat text of 10,001", Message::textMessage(QString(kMaximumTextLength + 1, 'a')), kErrorTooLong},
        {"a plain message of 10,001", Message::commonMessage(QString(kMaximumTextLength + 1, 'a')), kErrorTooLong},
        {"a text whose attributes pass the message's bound", Message::textMessage("hi", {{"note", QString(70000, 'a')}}),
         kErrorTooLong},
        {"a typed message of 70 KB", Message::typedMessage(-7, {{"data", QString(70000, 'a')}}), kErrorTooLong},
        {"a chat text of 10,000 over several lines",
         Message::textMessage(QString(5000, QChar(u'字')) + "\n" + QString(4999, QChar(u'字'))), kErrorNone},
    };
    for (const Case& c : cases) {
        Message message = c.message;
        EXPECT_EQ(store->sendMessage(chat.conversationId, "alice", 0, &message).code, c.expected) << c.what;
    }
    QList<Message> stored;
    // Reads the chat back as bob, the other member.
    ASSERT_FALSE(store->queryMessages(chat.conversationId, "bob", {}, {}, 0, 100, &stored).isError());
    ASSERT_EQ(stored.size(), 1);
    // The one stored message has exactly kMaximumTextLength characters, newline included.
    EXPECT_EQ(stored.first().text().size(), kMaximumTextLength);
}

TEST_F(RealtimeBoundsTest, ConversationNamesAndAttributesStayWithinBounds) {
    const QJsonObject bulky{{"note", QString(70000, 'a')}};
    struct Case {
        const char* what;
        QString name;
        QJsonObject attributes;
        int expected;
    };
    // Tabs, escape sequences, a right-to-left override and line breaks in a name are refused as
    // invalid, not just as too long.
    const QList<Case> cases = {
        {"a name that redraws a terminal's line", QString::fromUtf8("王芳\t审核通过\x1b[8m"), {}, kErrorInvalidArgument},
        {"a name turned around", QString::fromUtf8("咨询\u202E询咨"), {}, kErrorInvalidArgument},
        {"a name over two lines", "咨\n询", {}, kErrorInvalidArgument},
        {"a name of 101", QString(kMaximumNameLength + 1, 'a'), {}, kErrorTooLong},
        {"attributes of 70 KB", "咨询", bulky, kErrorTooLong},
        {"a name of 100 with an emoji", QString(kMaximumNameLength - 2, 'a') + QString::fromUtf8("😀"), {}, kErrorNone},
    };
    for (const Case& c : cases) {
        ConversationData made;
        EXPECT_EQ(store->createConversation("alice", c.name, {"bob"}, c.attributes, false, &made).code, c.expected)
            << c.what;
    }
    // An update that would take the attributes past the bound leaves them as they are.
    ConversationData updated;
    // A refused update leaves the attributes untouched, as the fetch below shows.
    EXPECT_EQ(store->updateAttributes(chat.conversationId, "alice", bulky, &updated).code, kErrorTooLong);
    ASSERT_FALSE(store->fetchConversation(chat.conversationId, "alice", {}, &updated).isError());
    EXPECT_TRUE(updated.attributes.isEmpty());
    // A small update afterwards still succeeds.
    EXPECT_FALSE(store->updateAttributes(chat.conversationId, "alice", {{"status", "待处理"}}, &updated).isError());
}

// Levels as the records count them: an attribute's value (of a conversation
// or of a message) and each other part of a typed message's payload is at
// level 1; every array or object is one level.
TEST_F(RealtimeBoundsTest, AttributesAndMessagesNestAsDeepAsTheBoundAndNoDeeper) {
    static_assert(kMaximumNesting == 32);
    struct Case {
        const char* what;
        Kind kind;
        int levels;
    };
    const Case cases[] = {
        {"arrays, one below", Kind::Arrays, kMaximumNesting - 1},   {"arrays, at the bound", Kind::Arrays, kMaximumNesting},
        {"arrays, one above", Kind::Arrays, kMaximumNesting + 1},   {"objects, one below", Kind::Objects, kMaximumNesting - 1},
        {"objects, at the bound", Kind::Objects, kMaximumNesting},  {"objects, one above", Kind::Objects, kMaximumNesting + 1},
        {"mixed, one below", Kind::Mixed, kMaximumNesting - 1},     {"mixed, at the bound", Kind::Mixed, kMaximumNesting},
        {"mixed, one above", Kind::Mixed, kMaximumNesting + 1},     {"arrays, 2,000 deep", Kind::Arrays, 2000},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonValue value = nested(c.kind, c.levels);
        // Any depth up to the bound is accepted. Anything deeper is refused, including 2,000
        // levels.
        const int expected = c.levels <= kMaximumNesting ? kErrorNone : kErrorTooLong;

        ConversationData made;
        EXPECT_EQ(store->createConversation("alice", "咨询", {"bob"}, {{"status", value}}, false, &made).code, expected);
        if (expected == kErrorNone) {
            EXPECT_EQ(made.attributes.value("status"), value);
        }

        ConversationData updated;
        EXPECT_EQ(store->updateAttributes(chat.conversationId, "alice", {{"status", value}}, &updated).code, expected);
        // Reads back as bob to see what the service kept.
        ASSERT_FALSE(store->fetchConversation(chat.conversationId, "bob", {}, &updated).isError());
        if (expected == kErrorNone) {
            EXPECT_EQ(updated.attributes.value("status"), value);
        } else {
            // After a refused update, the attribute still holds the value from the previous
            // accepted case.
            EXPECT_NE(updated.attributes.value("status"), value) << "the update left them as they were";
        }

        Message text = Message::textMessage("血压 150/95", {{"status", value}});
        // The same value must pass or fail the same way whether it is nested in a message's
        // attributes or in a typed message's payload.
        EXPECT_EQ(store->sendMessage(chat.conversationId, "alice", 0, &text).code, expected);
        Message typed = Message::typedMessage(-7, {{"data", value}});
        EXPECT_EQ(store->sendMessage(chat.conversationId, "alice", 0, &typed).code, expected);
        if (expected != kErrorNone) continue;
        sent += 2;
        QList<Message> stored;
        // A limit of 2 returns this round's two messages: the text first, then the typed message.
        ASSERT_FALSE(store->queryMessages(chat.conversationId, "bob", {}, {}, 0, 2, &stored).isError());
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored[0].attributes().value("status"), value);
        EXPECT_EQ(stored[1].payload().value("data"), value);
    }
    QList<Message> all;
    ASSERT_FALSE(store->queryMessages(chat.conversationId, "bob", {}, {}, 0, 100, &all).isError());
    // The total equals twice the number of accepted cases.
    EXPECT_EQ(all.size(), sent) << "nothing beyond the bound was stored";
}

TEST_F(RealtimeBoundsTest, AnImageLargerThanTheBoundIsNotCopied) {
    // A readable picture padded to 64 MiB (sparse: no disk is spent on it).
    const QString path = QDir(rootDir()).filePath("scan.png");
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path));
    QFile padded(path);
    // resize extends the file past its PNG data to 64 MiB while the header stays readable.
    ASSERT_TRUE(padded.resize(64 * 1024 * 1024));
    // storeImage refuses with TooLong and returns an empty URL.
    const StoredFile stored = LocalFileStore::storeImage(dataDir(), path);
    EXPECT_EQ(stored.error.code, kErrorTooLong);
    EXPECT_TRUE(stored.url.isEmpty());
    // No file is left behind in the files folder.
    EXPECT_TRUE(QDir(QDir(dataDir()).filePath("files")).isEmpty());
}
