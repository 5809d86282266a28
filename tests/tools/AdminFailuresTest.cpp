// mirvale-admin when things go wrong: a damaged or locked store, a read-only
// folder, a command that fails halfway, input it must refuse.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/ServiceEngine.h"
#include "setup/ServiceRecordWriter.h"
#include "support/DemoService.h"
#include "support/TempDataFolder.h"

namespace {

struct AdminFailuresRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// A user id that is not ours, for running the tool without root's right to
// write anywhere.
constexpr uid_t kAdminFailuresOtherUser = 65534;

class AdminFailuresTest : public testsupport::TempDataFolder {
protected:
    static inline const QString kAdminFailuresTool = QStringLiteral(MIRVALE_BINARY_DIR "/tools/admin/mirvale-admin");

    // The other user may not reach the build folder (a checkout under a
    // private home or temporary folder): it runs a copy from a folder anyone
    // may enter.
    QString toolReachableByAnyone() {
        if (!toolCopy_) {
            toolCopy_ = std::make_unique<QTemporaryDir>();
            const QString copy = toolCopy_->filePath(QStringLiteral("mirvale-admin"));
            EXPECT_TRUE(QFile::copy(kAdminFailuresTool, copy));
            EXPECT_EQ(chmod(QFile::encodeName(toolCopy_->path()).constData(), 0755), 0);
            EXPECT_EQ(chmod(QFile::encodeName(copy).constData(), 0755), 0);
        }
        return toolCopy_->filePath(QStringLiteral("mirvale-admin"));
    }

    AdminFailuresRun admin(const QStringList& arguments, bool unprivileged = false) {
        QProcess process;
        if (unprivileged) {
            process.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(kAdminFailuresOtherUser) != 0 || setuid(kAdminFailuresOtherUser) != 0)
                    _exit(99);
            });
        }
        process.start(unprivileged ? toolReachableByAnyone() : kAdminFailuresTool, QStringList{"--data", dataDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << arguments.join(' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Seeds the folder and gives the demo chat group's conversation id; tests
    // that need only the demo service copy it instead (support/DemoService.h).
    QString seed() {
        EXPECT_EQ(admin({"init"}).exitCode, 0);
        const AdminFailuresRun run = admin({"seed-demo"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out.section("chat group conversation id: ", 1).trimmed();
    }

    std::string database() const { return (dataDir() + "/service.db").toStdString(); }

    // The doctor's group as the service reads it, wherever its members are stored.
    QJsonArray groupMembers(const QString& doctorPhone) {
        backend::ServiceEngine::Options options;
        options.readOnly = true;
        backend::Error error;
        auto engine = backend::ServiceEngine::open(dataDir(), options, &error);
        EXPECT_TRUE(engine) << error.localizedDescription.toStdString();
        if (!engine) return {};
        mirvale::ServiceRecordWriter records(*engine);
        std::optional<backend::StoredRecord> doctor;
        EXPECT_FALSE(records.findOne("DoctorInformation", "phoneNumber", doctorPhone, &doctor));
        if (!doctor) return {};
        backend::StoredRecord group;
        EXPECT_FALSE(records.get("ChatGroup", mirvale::ServiceRecordWriter::pointedId(doctor->data.value("inChatGroup")),
                                 &group));
        return group.data.value("hasUsers").toArray();
    }

    // Every file below the folder, by path relative to it.
    QStringList filesUnder(const QString& folder) {
        QStringList found;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
        return found;
    }

private:
    std::unique_ptr<QTemporaryDir> toolCopy_;
};

// A writer holding the store's write lock must not stop the read commands, and a write command
// that waits out the lock must report the lock as the cause.
TEST_F(AdminFailuresTest, ReadCommandsTakeNoLockAndAWriteThatTimesOutSaysSo) {
    // copyDemoService returns an empty string on success and a message otherwise, so comparing it
    // with an empty QString shows the message when the copy fails.
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    SQLite::Database holder(database(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock at once and holds it until the ROLLBACK below. Any
    // write by the tool must wait, while readers still see the last committed state.
    holder.exec("BEGIN IMMEDIATE");  // another process is writing, and keeps at it

    const AdminFailuresRun doctors = admin({"doctors"});
    EXPECT_EQ(doctors.exitCode, 0) << doctors.err.toStdString();
    // Each doctors line is the phone number, the name and the approval status, separated by tabs.
    EXPECT_TRUE(doctors.out.contains("13800000001\t张明\t审核通过")) << doctors.out.toStdString();
    const AdminFailuresRun sms = admin({"sms"});
    EXPECT_EQ(sms.exitCode, 0) << sms.err.toStdString();
    EXPECT_EQ(sms.out, "no messages\n");
    const AdminFailuresRun conversations = admin({"conversations", "13800000001"});
    EXPECT_EQ(conversations.exitCode, 0) << conversations.err.toStdString();
    // The conversation's member numbers appear joined by commas, doctor first.
    EXPECT_TRUE(conversations.out.contains("13800000001,13900000001,13900000002")) << conversations.out.toStdString();

    // A write waits for the lock as long as the service does, then says why it gave up.
    const AdminFailuresRun approve = admin({"approve", "13800000003"});
    // The failure must give exit code 1 and name the write lock, not a network error, and must
    // print nothing on standard output.
    EXPECT_EQ(approve.exitCode, 1);
    EXPECT_TRUE(approve.err.contains("write lock")) << approve.err.toStdString();
    EXPECT_FALSE(approve.err.contains("网络错误")) << approve.err.toStdString();
    EXPECT_TRUE(approve.out.isEmpty()) << approve.out.toStdString();
    // Releases the lock before the holder's connection is destroyed at the end of the test.
    holder.exec("ROLLBACK");
}

// Overwrites the root pages of the objects and sms_outbox tables. The tool must then report the
// store as damaged rather than answer as if the tables were empty.
TEST_F(AdminFailuresTest, ADamagedStoreIsReportedNeverReadAsEmpty) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    {
        // Overwrite the first pages of the records and of the SMS outbox.
        SQLite::Database db(database(), SQLite::OPEN_READONLY);
        // The page size is read from the file itself, so the byte offsets match however the store
        // was created.
        const int pageSize = db.execAndGet("PRAGMA page_size").getInt();
        QList<int> pages;
        // rootpage is the 1-based page number where each table's b-tree starts.
        SQLite::Statement q(db, "SELECT rootpage FROM sqlite_master WHERE name IN ('objects', 'sms_outbox')");
        while (q.executeStep()) pages << q.getColumn(0).getInt();
        // Both tables must be found; with only one, the test would damage less than its name
        // claims.
        ASSERT_EQ(pages.size(), 2);
        // Resetting the finished statement leaves it holding nothing on the file while the raw
        // writes go in.
        q.reset();
        QFile file(dataDir() + "/service.db");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (int page : pages) {
            // Pages are numbered from 1, so page N starts at (N - 1) * pageSize. For example, root
            // page 3 with 4096-byte pages starts at byte 8192.
            ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize));
            // The whole page is filled with one byte value, so its b-tree header no longer parses.
            // The file and database close at the end of this scope, before the tool runs.
            file.write(QByteArray(pageSize, '\xA5'));
        }
    }
    // emptyAnswer is only used in the failure message, to show which empty-store answer the
    // command must not give.
    struct Case {
        QStringList args;
        const char* emptyAnswer;
    };
    // Two reads and one write. approve has no empty-store answer, hence the empty string.
    const Case cases[] = {{{"doctors"}, "no doctors"}, {{"sms"}, "no messages"}, {{"approve", "13800000003"}, ""}};
    for (const Case& c : cases) {
        const AdminFailuresRun run = admin(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("service.db is damaged")) << run.err.toStdString();
        // Standard output must stay empty, so a damaged table never shows up as an empty list or
        // as partial output.
        EXPECT_TRUE(run.out.isEmpty()) << "not '" << c.emptyAnswer << "', and no warnings: " << run.out.toStdString();
    }
}

// A record that the service stored but cannot parse back must be named in the error. It must not
// be handled as a record with no fields.
TEST_F(AdminFailuresTest, APatientRecordThatCannotBeReadIsNamedNeverTakenAsEmpty) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    QString patient;
    {
        // The service's own write stores a medical history nested 2,000 arrays
        // deep: more than the record's text can be read back with.
        backend::Error error;
        // Default options open the store for writing, so the deep value goes in through the
        // service's own update path, like any other value.
        auto engine = backend::ServiceEngine::open(dataDir(), {}, &error);
        ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
        mirvale::ServiceRecordWriter records(*engine);
        std::optional<backend::StoredRecord> found;
        ASSERT_FALSE(records.findOne("UserInformation", "patientPhoneNumber", "13900000001", &found));
        ASSERT_TRUE(found);
        patient = found->objectId;
        QJsonValue history = QStringLiteral("高血压");
        // Each pass wraps the previous value in a one-element array, so after the loop the string
        // is 2000 levels down.
        for (int i = 0; i < 2000; ++i) history = QJsonArray{history};
        // update returns an error that is false on success. The engine closes at the end of this
        // scope, before the tool opens the store.
        ASSERT_FALSE(records.update("UserInformation", patient, {{"medicalRecord", history}}));
    }
    // Both commands have to read this patient's profile. Each must fail with exit 1 and name the
    // record by class and objectId.
    const QStringList commands[] = {{"flag-new", "13900000001"}, {"group", "add", "13800000002", "13900000001"}};
    for (const QStringList& args : commands) {
        const AdminFailuresRun run = admin(args);
        EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("record UserInformation/%1 cannot be read").arg(patient)))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    const AdminFailuresRun doctors = admin({"doctors"});
    EXPECT_EQ(doctors.exitCode, 0) << "what does not meet the record reads as before: " << doctors.err.toStdString();
}

// As root, the tree is handed to kAdminFailuresOtherUser and the tool runs as that user, since
// root ignores mode bits. Otherwise the current user owns the tree, and the modes alone take write
// rights away.
TEST_F(AdminFailuresTest, ReadCommandsWorkOnAReadOnlyFolder) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    // Root may write anywhere: run the tool as another user who owns the folder
    // but has taken its own write rights away.
    const bool root = geteuid() == 0;
    // All paths are collected before any mode is changed, so the listing never meets a folder it
    // can no longer write. QDir::Hidden also covers dotfiles kept beside the store.
    const auto walk = [&](mode_t dirMode, mode_t fileMode) {
        QDirIterator it(rootDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        // The iterator yields only entries below rootDir, so the folder itself is added by hand.
        QStringList paths{rootDir()};
        while (it.hasNext()) paths << it.next();
        for (const QString& path : paths) {
            const QByteArray p = QFile::encodeName(path);
            if (root) {
                // chown happens only as root, so the other user owns the tree it runs in but lacks
                // write bits on it.
                ASSERT_EQ(chown(p.constData(), kAdminFailuresOtherUser, kAdminFailuresOtherUser), 0) << p.constData();
            }
            // Folders get r-x and files r--, for the owner only.
            ASSERT_EQ(chmod(p.constData(), QFileInfo(path).isDir() ? dirMode : fileMode), 0) << p.constData();
        }
    };
    walk(0500, 0400);

    // root doubles as the unprivileged flag: as root the tool runs as the other user, and
    // otherwise as the current user.
    const AdminFailuresRun doctors = admin({"doctors"}, root);
    EXPECT_EQ(doctors.exitCode, 0) << doctors.err.toStdString();
    // The demo service has four doctors, one per line.
    EXPECT_EQ(doctors.out.count('\n'), 4) << doctors.out.toStdString();
    const AdminFailuresRun sms = admin({"sms"}, root);
    EXPECT_EQ(sms.exitCode, 0) << sms.err.toStdString();
    const AdminFailuresRun conversations = admin({"conversations", "13900000001"}, root);
    EXPECT_EQ(conversations.exitCode, 0) << conversations.err.toStdString();
    EXPECT_TRUE(conversations.out.contains("张明的患者")) << conversations.out.toStdString();
    // A write on the read-only tree must fail with exit 1 and a message saying what it cannot do.
    const AdminFailuresRun approve = admin({"approve", "13800000003"}, root);
    EXPECT_EQ(approve.exitCode, 1);
    EXPECT_TRUE(approve.err.contains("cannot")) << approve.err.toStdString();

    // Gives the owner's write rights back so the temporary folder can be removed after the test.
    walk(0700, 0600);
}

// When the conversation is full, group add must leave both the group record and the conversation
// unchanged. Once there is room, it must change both.
TEST_F(AdminFailuresTest, GroupAddChangesTheGroupAndItsConversationTogether) {
    // seed runs init and seed-demo on the empty folder, so the conversation id is the one this run
    // created.
    const QString conversation = seed();
    ASSERT_FALSE(conversation.isEmpty());
    ASSERT_EQ(admin({"patient", "add", "13900000009", "孙伟"}).exitCode, 0);
    // Writes the member limit straight into the conversation row. exec must report exactly one
    // changed row, so a wrong id fails here.
    const auto setLimit = [&](int limit) {
        SQLite::Database db(database(), SQLite::OPEN_READWRITE);
        SQLite::Statement q(db, "UPDATE rt_conversations SET member_limit = ? WHERE id = ?");
        q.bind(1, limit);
        q.bind(2, conversation.toStdString());
        ASSERT_EQ(q.exec(), 1);
    };
    setLimit(3);  // the doctor and the two demo patients: full

    const AdminFailuresRun full = admin({"group", "add", "13800000001", "13900000009"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("full")) << full.err.toStdString();
    // hasUsers holds only the two demo patients; the doctor counts toward the limit of 3 but is
    // not in the array.
    EXPECT_EQ(groupMembers("13800000001").size(), 2) << "the group record is as it was";
    // The refused patient must not have joined the conversation either: it lists no conversations
    // at all.
    EXPECT_TRUE(admin({"conversations", "13900000009"}).out.isEmpty());

    setLimit(10);
    const AdminFailuresRun added = admin({"group", "add", "13800000001", "13900000009"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(groupMembers("13800000001").size(), 3);
    // The newly added patient's first listed conversation is the group's.
    EXPECT_TRUE(admin({"conversations", "13900000009"}).out.startsWith(conversation));
}

TEST_F(AdminFailuresTest, SeedDemoInitialisesAFreshFolderAndLeavesNoFilesWhenItFails) {
    // The article pages cannot be written: a file stands where their folder goes.
    ASSERT_TRUE(QDir().mkpath(dataDir() + "/web"));
    QFile blocker(dataDir() + "/web/news");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const AdminFailuresRun failed = admin({"seed-demo"});
    EXPECT_EQ(failed.exitCode, 1);
    // The error names the path that could not be made.
    EXPECT_TRUE(failed.err.contains("web/news")) << failed.err.toStdString();
    // No file that seed-demo may have written before the failure is left under files.
    EXPECT_TRUE(filesUnder(dataDir() + "/files").isEmpty()) << filesUnder(dataDir() + "/files").join(' ').toStdString();
    // The store has no doctors, as before the failed run.
    EXPECT_EQ(admin({"doctors"}).out, "no doctors\n");

    // With the blocking file removed, the same folder seeds without any init, so seed-demo
    // initialises the folder itself.
    ASSERT_TRUE(QFile::remove(dataDir() + "/web/news"));
    const AdminFailuresRun seeded = admin({"seed-demo"});
    ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
    EXPECT_EQ(admin({"doctors"}).out.count('\n'), 4);
    // Three article pages are written under web/news.
    EXPECT_EQ(filesUnder(dataDir() + "/web/news").size(), 3);
    // One head image, two photos for each of four family members, one for each
    // of the first doctor's own two records, three covers and the three
    // banner pictures of the news centre.
    EXPECT_EQ(filesUnder(dataDir() + "/files").size(), 1 + 8 + 2 + 3 + 3);
}

// Input the tool refuses must give exit code 2 with a message, and must write nothing to the
// store.
TEST_F(AdminFailuresTest, BadInputIsRefusedWithExitTwoAndChangesNothing) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    // 21 copies of one character, one over the 20 that names and titles allow. longText is
    // likewise 501 characters against a limit of 500.
    const QString longName(21, QChar(0x5f20));
    const QString longText(501, 'x');
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"patient", "add", "13700000001", ""}, "the name is empty"},
        {{"patient", "add", "13700000001", "   "}, "the name is empty"},
        {{"patient", "add", "13700000001", longName}, "the name is longer than 20 characters"},
        // The number is matched whole: a line break before or after it is no part of one.
        {{"patient", "add", "13700000001\n", "孙伟"}, "is not a mobile number"},
        {{"patient", "add", "\n13700000001", "孙伟"}, "is not a mobile number"},
        {{"push", "13800000001", "--href", "file:///etc/passwd"}, "is not an http or https address"},
        {{"push", "13800000001", "--href", "javascript:alert(1)"}, "is not an http or https address"},
        {{"push", "13800000001", "--href", "ftp://host/page"}, "is not an http or https address"},
        {{"push", "13800000001", "--href", "http://"}, "is not an http or https address"},
        {{"push", "13800000001", "--href", "http://host/a", "--title", ""}, "the title is empty"},
        {{"push", "13800000001", "--href", "http://host/a", "--title", longName}, "the title is longer than 20"},
        {{"push", "13800000001", "--text", ""}, "the text is empty"},
        {{"push", "13800000001", "--text", longText}, "the text is longer than 500 characters"},
        {{"say", "--from", "13800000001", "--peer", "13900000001", "--text", ""}, "the text is empty"},
        {{"say", "--from", "13800000001", "--peer", "13900000001", "--text", longText}, "the text is longer than 500"},
    };
    // Each case must exit with 2 and a standard error containing its expected message.
    for (const Case& c : cases) {
        const AdminFailuresRun run = admin(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
    }
    // flag-new on the number the patient add cases used finds no patient and exits 1.
    EXPECT_EQ(admin({"flag-new", "13700000001"}).exitCode, 1) << "no patient was added";
    // Exactly two conversations remain for the first doctor, so the refused say commands started
    // nothing.
    EXPECT_EQ(admin({"conversations", "13800000001"}).out.count('\n'), 2)
        << "the group and the demo consultation: no one-to-one chat was started";
    // The longest accepted values still pass.
    const AdminFailuresRun named = admin({"patient", "add", "13700000002", QString(20, QChar(0x5f20))});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
}

}  // namespace
