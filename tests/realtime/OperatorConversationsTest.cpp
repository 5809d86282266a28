// The service's own groups, made by the operator tool and joined by clients.
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

#include "RealtimeFixture.h"
#include "realtime/OperatorConversations.h"

using namespace realtimetest;

namespace {

using OperatorConversationsTest = RealtimeFixture;

// ensureConversation creates dept-1 with member "a" and reports created. A second call with a new
// name and members {"b"} only renames: "b" is not added and the existing members, including the
// doctor who joined, are kept.
TEST_F(OperatorConversationsTest, EnsureCreatesOnceThenOnlyRenames) {
    bool created = false;
    ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "dept-1", "内科", {"a"}, {}, &created)
                     .isError());
    EXPECT_TRUE(created);
    Client* doctor = openClient("13800000001");
    // The doctor is not a member, so the fixture's Openings must list dept-1 for this id before
    // fetch and join can reach it.
    openTo("13800000001", "dept-1");
    auto [group, error] = fetch(doctor, "dept-1");
    ASSERT_TRUE(group) << error.localizedDescription.toStdString();
    ASSERT_EQ(join(group).code, kErrorNone);

    ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "dept-1", "心内科", {"b"}, {}, &created)
                     .isError());
    EXPECT_FALSE(created);
    auto [again, e2] = fetch(doctor, "dept-1");
    EXPECT_EQ(again->name(), "心内科");
    // Order is "a" first and then the joiner, showing that the second call's {"b"} was ignored.
    EXPECT_EQ(again->members(), (QStringList{"a", "13800000001"})) << "members stay";
    // An empty conversation id is refused with kErrorInvalidArgument rather than creating
    // anything.
    EXPECT_EQ(OperatorConversations::ensureConversation(dataDir(), "", "x").code, kErrorInvalidArgument);
}

// say() writes into a folder that does not exist yet. The folder, service.db, the files directory
// and the stored copy of the image must all lack every group and other permission bit.
TEST_F(OperatorConversationsTest, WhatTheServiceMakesOnlyItsOwnerMayRead) {
    const QString folder = dataDir() + "/fresh";
    const QString photo = dataDir() + "/photo.png";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(photo));
    // The source photo is group- and other-readable, so a copy that kept its mode would fail the
    // check below.
    ASSERT_TRUE(QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    Message stored;
    ASSERT_FALSE(OperatorConversations::say(folder, "a", "b", {}, Message::imageMessage({}, photo), &stored).isError());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The stored message's file URL points at the copy; toLocalFile turns it back into a path.
    for (const QString& path : {folder, folder + "/service.db", folder + "/files", QUrl(stored.fileUrl()).toLocalFile()}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions()) << path.toStdString();
    }
}

// A doctor's group holds 20,000 patients; past the service's group limit
// the newcomers are refused together and nothing is written.
TEST_F(OperatorConversationsTest, AGroupTakesTwentyThousandMembersAndIsRefusedWholePastItsLimit) {
    // Makes ids "p<from>" onward, e.g. ids(0, 3) gives p0, p1, p2.
    const auto ids = [](int from, int count) {
        QStringList list;
        for (int i = from; i < from + count; ++i) list << QStringLiteral("p%1").arg(i);
        return list;
    };
    // Counts rows in rt_members directly on a read-only connection, independent of any count the
    // service keeps.
    const auto memberCount = [&] {
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT COUNT(*) FROM rt_members WHERE conversation_id = 'group'").getInt();
    };
    ASSERT_FALSE(OperatorConversations::ensureConversation(dataDir(), "group", "张明的患者").isError());
    {
        // ensureGroupWithin writes on the caller's connection inside the caller's transaction;
        // nothing is visible to others until tx.commit().
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        const Error e = OperatorConversations::ensureGroupWithin(db, dataDir(), "group", "张明的患者",
                                                                 QStringList{"doctor"} + ids(0, 20000));
        ASSERT_FALSE(e.isError()) << e.localizedDescription.toStdString();
        tx.commit();
    }
    // That is 20,000 patients plus the doctor.
    ASSERT_EQ(memberCount(), 20001);

    // Those already in, a repeat, and one newcomer: only the newcomer is added.
    ASSERT_FALSE(OperatorConversations::addMembers(dataDir(), "group", QStringList{"doctor", "p5", "new", "new"}).isError());
    // "doctor" and "p5" are already members and "new" is repeated, so exactly one row is added:
    // 20001 becomes 20002.
    ASSERT_EQ(memberCount(), 20002);

    // Free slots under kGroupMemberLimit; asking for one more than that must fail as a whole.
    const int room = kGroupMemberLimit - 20002;
    const Error full = OperatorConversations::addMembers(dataDir(), "group", ids(100000, room + 1));
    EXPECT_EQ(full.code, kErrorConversationFull);
    EXPECT_EQ(memberCount(), 20002) << "none of the newcomers was written";
    ASSERT_FALSE(OperatorConversations::addMembers(dataDir(), "group", ids(100000, room)).isError());
    // Exactly `room` newcomers fill the group to the limit.
    EXPECT_EQ(memberCount(), kGroupMemberLimit);
}

// A folder from before conversations kept their member count: the count is
// taken once on the next open, and the limit holds as before.
TEST_F(OperatorConversationsTest, AnOlderFolderIsCountedOnceAndKeepsItsLimit) {
    {
        // OPEN_CREATE lets this connection make service.db if it is not there yet.
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Transaction tx(db);
        // A limit of 4 with three members leaves room for exactly one more.
        ASSERT_FALSE(OperatorConversations::ensureGroupWithin(db, dataDir(), "group", "张明的患者", {"a", "b", "c"},
                                                              /*memberLimit=*/4)
                         .isError());
        tx.commit();
        // Removing both counting triggers and the member_count column leaves the schema of a
        // folder from before member counts.
        db.exec("DROP TRIGGER rt_members_counted; DROP TRIGGER rt_members_uncounted; "
                "ALTER TABLE rt_conversations DROP COLUMN member_count");
    }
    // Three members plus two newcomers exceed 4, so both are refused; "d" alone then fits and "e"
    // finds the group full.
    EXPECT_EQ(OperatorConversations::addMembers(dataDir(), "group", {"d", "e"}).code, kErrorConversationFull);
    ASSERT_FALSE(OperatorConversations::addMembers(dataDir(), "group", {"d"}).isError());
    EXPECT_EQ(OperatorConversations::addMembers(dataDir(), "group", {"e"}).code, kErrorConversationFull);
    SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READONLY);
    // The reopened store has restored the column and keeps it at 4.
    EXPECT_EQ(db.execAndGet("SELECT member_count FROM rt_conversations WHERE id = 'group'").getInt(), 4);
}

}  // namespace
