// The operator's tool against a client on the same folder, as two processes.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

#include <memory>
#include <vector>

#include "AdminTool.h"
#include "BackendFixture.h"
#include "setup/AppSettings.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

}  // namespace

class AdminToolTest : public BackendFixture {
protected:
    static QProcessEnvironment toolEnvironment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRVALE_APP_ID", backendtest::kAppId);
        env.insert("MIRVALE_CLIENT_KEY", backendtest::kClientKey);
        return env;
    }

    // The tool as a process of its own on the test's folder; several started
    // before the first is finished run side by side. With `word`, each "#"
    // argument is that word's bytes, handed over by a shell as a terminal
    // would (invalid UTF-8 included), which no QString argument can carry.
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QByteArray& word = {}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(toolEnvironment());
        const QString program = QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/admin/mirvale-admin";
        const QStringList words = QStringList{"--data", dataDir()} + arguments;
        if (word.isEmpty()) {
            process->start(program, words);
            return process;
        }
        QString escaped;
        for (const char byte : word) escaped += QStringLiteral("\\%1").arg(quint8(byte), 3, 8, QLatin1Char('0'));
        // The "x" keeps a trailing line end from being dropped by $(...).
        const QString script = "w=$(printf '" + escaped + "x'); w=${w%x}; "
                               "for a; do shift; if [ \"$a\" = '#' ]; then set -- \"$@\" \"$w\"; "
                               "else set -- \"$@\" \"$a\"; fi; done; exec \"$0\" \"$@\"";
        process->start("/bin/sh", QStringList{"-c", script, program} + words);
        return process;
    }

    ToolRun finish(QProcess& process, const QStringList& arguments) {
        EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << arguments.join(' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    ToolRun admin(const QStringList& arguments) { return finish(*start(arguments), arguments); }

    // The tool's entry in this process, given the words its main would get.
    // For input refused before the service is opened a process of its own
    // shows nothing more, and costs the sanitizer build a fifth of a second.
    ToolRun adminHere(const QStringList& arguments) {
        const auto settings =
            mirvale::AppSettings::resolve(QStringList{"--data", dataDir()} + arguments, toolEnvironment(), rootDir());
        ToolRun run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        mirvale::admin::AdminTool tool(settings, out, err);
        run.exitCode = tool.run(settings.remainingArguments);
        out.flush();
        err.flush();
        return run;
    }

    ObjectPtr signIn(Client& c, const QString& phone, const QString& password = "demo1234") {
        ObjectPtr user;
        bool done = false;
        c.logInWithUsername(phone, password, [&](const ObjectPtr& u, const Error&) { user = u; done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return user;
    }

    QList<ObjectPtr> find(Client& c, const Query& q) {
        QList<ObjectPtr> rows;
        bool done = false;
        c.findObjects(q, [&](const QList<ObjectPtr>& r, const Error& e) {
            EXPECT_FALSE(e);
            rows = r;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return rows;
    }

    void initialise() {
        const ToolRun init = admin({"init"});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }
};

TEST_F(AdminToolTest, InitWritesTheCataloguesOnceAndSeedDemoGivesWorkingAccounts) {
    initialise();
    EXPECT_EQ(admin({"init"}).exitCode, 0);
    auto client = openClient();
    ASSERT_TRUE(client);
    const auto departments = find(*client, Query("GeneralDepartment").setLimit(1000));
    ASSERT_EQ(departments.size(), 15) << "init twice writes the catalogues once";
    QStringList names;
    for (const ObjectPtr& d : departments) {
        names << d->objectForKey("name").toString();
        EXPECT_FALSE(d->objectForKey("gid").toString().isEmpty());
        EXPECT_FALSE(d->objectForKey("desc").toString().isEmpty());
    }
    EXPECT_EQ(names.first(), "妇科");
    EXPECT_TRUE(names.contains("整形美容科"));
    const auto hospitals = find(*client, Query("Hospital"));
    ASSERT_FALSE(hospitals.isEmpty());
    EXPECT_FALSE(hospitals[0]->objectForKey("area").toString().isEmpty());
    const auto bookable = find(*client, Query("Department").whereKeyEqualTo("inHospital", hospitals[0]));
    ASSERT_FALSE(bookable.isEmpty());
    EXPECT_FALSE(bookable[0]->objectForKey("subDepartments").toList().isEmpty());

    const ToolRun seed = admin({"seed-demo"});
    ASSERT_EQ(seed.exitCode, 0) << seed.err.toStdString();
    EXPECT_TRUE(seed.out.contains("13800000001")) << seed.out.toStdString();
    EXPECT_TRUE(seed.out.contains("demo1234"));
    EXPECT_NE(admin({"seed-demo"}).exitCode, 0) << "seeding twice is refused";

    // The demo doctor signs in and finds the record the way the app asks for it.
    const ObjectPtr user = signIn(*client, "13800000001");
    ASSERT_TRUE(user);
    const auto rows = find(*client, Query("DoctorInformation")
                                        .whereKeyEqualTo("userObject", user)
                                        .includeKey("inDepartment")
                                        .includeKey("inHospital")
                                        .includeKey("inChatGroup"));
    ASSERT_EQ(rows.size(), 1);
    const ObjectPtr doctor = rows[0];
    EXPECT_EQ(doctor->objectForKey("approvalStatus").toString(), "审核通过");
    EXPECT_EQ(doctor->objectForKey("inDepartment").toObject()->objectForKey("name").toString(), "内科");
    EXPECT_FALSE(doctor->objectForKey("inHospital").toObject()->objectForKey("name").toString().isEmpty());
    EXPECT_TRUE(QFile::exists(QUrl(doctor->objectForKey("headImage").toFile()->url()).toLocalFile()));
    // As the patient-side user the demo doctor can book: visiting person and
    // basic health information are filled.
    EXPECT_FALSE(doctor->objectForKey("patientIDNumber").toString().isEmpty());
    EXPECT_EQ(doctor->objectForKey("sex").toString(), "男");
    EXPECT_TRUE(doctor->objectForKey("birthday").toDate().isValid());
    EXPECT_EQ(doctor->objectForKey("isMarried").toString(), "已婚");
    const ObjectPtr group = doctor->objectForKey("inChatGroup").toObject();
    EXPECT_EQ(group->objectForKey("conversation").toObject()->className(), "_Conversation");
    const auto patients = find(*client, Query("ChatGroup").whereKeyEqualTo("objectId", group->objectId()).includeKey("hasUsers"));
    ASSERT_EQ(patients.size(), 1);
    const ValueList users = patients[0]->objectForKey("hasUsers").toList();
    ASSERT_EQ(users.size(), 2);
    const ObjectPtr patient = users[0].toObject();
    EXPECT_FALSE(patient->objectForKey("name").toString().isEmpty());
    const auto members = find(*client, Query("Members").whereKeyEqualTo("userObject", patient->objectForKey("userObject"))
                                           .orderByDescending("updatedAt"));
    ASSERT_FALSE(members.isEmpty());
    const auto records = find(*client, Query("Document").whereKeyEqualTo("patient", members[0]).whereKeyEqualTo("doctor", doctor));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->objectForKey("files").toList().size(), 2);
    const auto news = find(*client, Query("News").whereKeyEqualTo("doctorId", doctor->objectId()));
    ASSERT_EQ(news.size(), 3);
    for (const ObjectPtr& article : news) {
        EXPECT_TRUE(QFile::exists(QUrl(article->objectForKey("url").toString()).toLocalFile()));
        EXPECT_TRUE(QFile::exists(QUrl(article->objectForKey("coverImage").toFile()->url()).toLocalFile()));
    }

    const ToolRun list = admin({"doctors"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains("13800000003\t王芳\t待审核")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("13800000004\t赵强\t审核未通过"));
}

TEST_F(AdminToolTest, StatusChangesAndPushesReachTheClient) {
    initialise();
    ASSERT_EQ(admin({"seed-demo", "--password", "pass123"}).exitCode, 0);
    auto client = openClient();
    const ObjectPtr user = signIn(*client, "13800000003", "pass123");
    ASSERT_TRUE(user);
    auto status = [&] {
        const auto rows = find(*client, Query("DoctorInformation").whereKeyEqualTo("userObject", user));
        return rows.isEmpty() ? QString("none") : rows[0]->objectForKey("approvalStatus").toString();
    };
    EXPECT_EQ(status(), "");
    EXPECT_EQ(admin({"approve", "13800000003"}).exitCode, 0);
    EXPECT_EQ(status(), "审核通过");
    EXPECT_EQ(admin({"refuse", "13800000003"}).exitCode, 0);
    EXPECT_EQ(status(), "审核未通过");
    EXPECT_EQ(admin({"pending", "13800000003"}).exitCode, 0);
    EXPECT_EQ(status(), "");

    // Bind this device to the doctor, then push to it.
    const auto doctor = find(*client, Query("DoctorInformation").whereKeyEqualTo("userObject", user));
    ASSERT_EQ(doctor.size(), 1);
    QByteArray token;
    client->registerForRemoteNotifications([&](const QByteArray& t) { token = t; });
    ASSERT_TRUE(waitUntil([&] { return !token.isEmpty(); }));
    ObjectPtr installation = client->currentInstallation();
    Client::setDeviceTokenFromData(installation, token);
    installation->setObject("doctorProd", "deviceProfile");
    installation->setObject(doctor[0], "doctor");
    bool saved = false;
    client->saveObject(installation, [&](bool ok, const Error&) { saved = ok; });
    ASSERT_TRUE(waitUntil([&] { return saved; }));
    QList<QVariantMap> pushes;
    // Another process's push wakes the app by itself: the poll behind the watch waits an hour.
    client->setPushPollInterval(3600 * 1000);
    client->setRemoteNotificationHandler([&](const QVariantMap& p) { pushes << p; });
    const ToolRun push = admin({"push", "13800000003", "--href", "http://host/apply.html", "--title", "申请会员"});
    ASSERT_EQ(push.exitCode, 0) << push.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !pushes.isEmpty(); }));
    EXPECT_EQ(pushes[0].value("href").toString(), "http://host/apply.html");
    EXPECT_EQ(pushes[0].value("title").toString(), "申请会员");
    ASSERT_EQ(admin({"push", "13800000003", "--text", "你好"}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return pushes.size() == 2; }));
    EXPECT_EQ(pushes[1].value("alert").toString(), "你好");
}

TEST_F(AdminToolTest, OutboxPatientsGroupsAndFlags) {
    initialise();
    ASSERT_EQ(admin({"seed-demo"}).exitCode, 0);
    auto client = openClient();
    bool sent = false;
    client->requestSmsCodeWithPhoneNumber("13712345678", [&](bool ok, const Error&) { sent = ok; });
    ASSERT_TRUE(waitUntil([&] { return sent; }));
    const ToolRun sms = admin({"sms", "13712345678"});
    EXPECT_EQ(sms.exitCode, 0);
    EXPECT_TRUE(sms.out.startsWith("13712345678\t" + lastCode("13712345678")))
        << sms.out.toStdString();
    EXPECT_TRUE(sms.out.contains("verification"));

    const ToolRun added = admin({"patient", "add", "13711112222", "周六"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const QString password = added.out.section("password: ", 1).trimmed();
    EXPECT_EQ(password.size(), 10);
    EXPECT_TRUE(signIn(*client, "13711112222", password)) << "the printed password works";
    EXPECT_NE(admin({"patient", "add", "13711112222", "周六"}).exitCode, 0) << "the same number twice";

    ASSERT_EQ(admin({"group", "add", "13800000002", "13711112222"}).exitCode, 0);
    ASSERT_EQ(admin({"group", "add", "13800000002", "13711112222"}).exitCode, 0);
    const auto doctor = find(*client, Query("DoctorInformation").whereKeyEqualTo("phoneNumber", "13800000002")
                                          .includeKey("inChatGroup.hasUsers"));
    ASSERT_EQ(doctor.size(), 1);
    const ValueList members = doctor[0]->objectForKey("inChatGroup").toObject()->objectForKey("hasUsers").toList();
    ASSERT_EQ(members.size(), 1) << "adding twice keeps one entry";
    EXPECT_EQ(members[0].toObject()->objectForKey("name").toString(), "周六");
    EXPECT_EQ(members[0].toObject()->objectForKey("newDocument").toInteger(), 0);

    ASSERT_EQ(admin({"flag-new", "13711112222"}).exitCode, 0);
    const auto flagged = find(*client, Query("UserInformation").whereKeyEqualTo("patientPhoneNumber", "13711112222"));
    ASSERT_EQ(flagged.size(), 1);
    EXPECT_EQ(flagged[0]->objectForKey("newDocument").toInteger(), 1);
}

TEST_F(AdminToolTest, BadArgumentsFailClearlyAndChangeNothing) {
    const QString fresh = rootDir() + "/nothing-here";
    QProcess process;
    process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/admin/mirvale-admin", {"--data", fresh, "doctors"});
    ASSERT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("not initialised"));
    EXPECT_FALSE(QDir(fresh).exists()) << "only init creates a folder";

    initialise();
    ASSERT_EQ(admin({"seed-demo"}).exitCode, 0);
    // What no case may change: the doctors, and the chats of the doctor every
    // `say` below speaks to or as.
    const auto state = [&] {
        const QList<QStringList> reads = {{"doctors"}, {"conversations", "13800000002"}};
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QStringList& args : reads) running.push_back(start(args));
        QStringList outs;
        for (qsizetype i = 0; i < reads.size(); ++i) outs << finish(*running[i], reads[i]).out;
        return outs;
    };
    const QStringList before = state();
    struct Case {
        QStringList args;
        int code;
        QString message;
        QByteArray word = {};  // the bytes of a "#" argument, through a shell
    };
    // Through the program, all side by side: the answers that need the
    // service read, and exit codes as main returns them.
    const QList<Case> byProcess = {
        {{"approve", "19999999999"}, 1, "no doctor with the phone number 19999999999"},
        {{"push", "13800000001", "--text", "x"}, 1, "no installation"},
        {{"group", "add", "13800000001", "19999999999"}, 1, "no patient with the phone number"},
        {{"flag-new", "nobody"}, 1, "no family member or patient 'nobody'"},
        {{"flag-new", "nobody\n"}, 1, "no family member or patient 'nobody\\n'"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        // A chat id of bytes that are not UTF-8, which main reads as U+FFFD.
        {{"say", "--from", "13800000002", "--peer", "#", "--text", "x"}, 2,
         QString::fromUtf8("'doctor\xef\xbf\xbd" "001' is not a chat id: it is not valid UTF-8\nusage: mirvale-admin say "),
         "doctor\xff" "001"},
        {{"conversations", "#"}, 2,
         QString::fromUtf8("'doctor001\xef\xbf\xbd' is not a chat id: it is not valid UTF-8\nusage: mirvale-admin conversations "),
         "doctor001\xfe"},
    };
    std::vector<std::unique_ptr<QProcess>> running;
    for (const Case& c : byProcess) running.push_back(start(c.args, c.word));
    // Refused before the service is opened: each through the tool's entry here.
    QList<Case> cases = {
        {{"approve"}, 2, "takes 1 argument"},
        {{"approve", "13800000003", "extra"}, 2, "takes 1 argument"},
        {{"push", "13800000001"}, 2, "either --href URL or --text T"},
        {{"push", "13800000001", "--href"}, 2, "needs a value"},
        {{"push", "13800000001", "--text", "x", "--href", "http://host/y"}, 2, "either --href URL or --text T"},
        {{"push", "13800000001", "--bogus", "x"}, 2, "unknown option '--bogus'"},
        {{"patient", "add", "not-a-phone", "x"}, 2, "is not a mobile number"},
        {{"patient", "remove", "13700000000", "x"}, 2, "usage: mirvale-admin patient add"},
        {{"seed-demo", "--password", "123"}, 2, "6 to 10 characters"},
    };
    // A number written other than in one of its five spellings, in every
    // argument that names a phone (or a chat id written as a number, "#"
    // below): refused, shown escaped, before anything is written.
    const QString number = "13700000002";
    QString fullWidth;
    for (const QChar digit : number) fullWidth += QChar(0xFF10 + digit.digitValue());
    struct Malformed {
        QString given;
        QString shown;
    };
    const QList<Malformed> malformed = {
        {" " + number, " " + number},
        {number + " ", number + " "},
        {number + "\n", number + "\\n"},
        {number + "\r", number + "\\r"},
        {"137 0000 0002", "137 0000 0002"},
        {"137-0000-0002", "137-0000-0002"},
        {fullWidth, fullWidth},
        {"+0086" + number, "+0086" + number},
        {"+86 " + number, "+86 " + number},
    };
    // A PHONE is a number, so neither nothing nor a word is one either.
    const QList<Malformed> notNumbers = {{"", ""}, {"abc", "abc"}};
    const QList<QStringList> takePhones = {
        {"approve", "#"},
        {"refuse", "#"},
        {"pending", "#"},
        {"sms", "#"},
        {"unlock", "#"},
        {"patient", "add", "#", "周六"},
        {"group", "add", "#", "13900000001"},
        {"group", "add", "13800000001", "#"},
        {"push", "#", "--text", "x"},
        {"seed-scale", "#", "--patients", "1"},
    };
    const QList<QStringList> takeChatIds = {
        {"say", "--from", "#", "--peer", "13800000002", "--text", "x"},
        {"say", "--from", "13800000002", "--peer", "#", "--text", "x"},
        {"conversations", "#"},
    };
    // Where it is not a number, flag-new's target is a family member's record id.
    const QStringList flagNew = {"flag-new", "#"};
    const auto refuseEach = [&](const QList<QStringList>& commands, const QList<Malformed>& inputs) {
        for (const QStringList& command : commands)
            for (const Malformed& m : inputs) {
                QStringList args = command;
                for (QString& arg : args)
                    if (arg == "#") arg = m.given;
                cases << Case{args, 2,
                              "'" + m.shown + "' is not a mobile number\nusage: mirvale-admin " + command[0] + " "};
            }
    };
    refuseEach(takePhones, malformed + notNumbers);
    refuseEach(takeChatIds + QList<QStringList>{flagNew}, malformed);
    // Any other chat id is taken as typed: one that can be nobody's is
    // refused too, shown escaped, before a chat with nobody is started.
    struct BadChatId {
        QString given;
        QString shown;
        const char* why;
    };
    const QList<BadChatId> badChatIds = {
        {"", "", "is empty"},
        {" ", " ", "holds nothing visible"},
        {"'", "'", "has no letter"},
        {"doctor001 ", "doctor001 ", "begins or ends with a blank"},
        {" doctor001", " doctor001", "begins or ends with a blank"},
        {QStringLiteral("doctor001\u3000"), QStringLiteral("doctor001\u3000"), "begins or ends with a blank"},
        {"doctor001\n", "doctor001\\n", "holds a control character or a line break (U+000A)"},
        {"doctor001\r", "doctor001\\r", "holds a control character or a line break (U+000D)"},
        {"doctor\x1b" "001", "doctor\\u{1b}001", "holds a control character or a line break (U+001B)"},
        {QStringLiteral("doctor\u202e001"), "doctor\\u{202e}001", "holds a direction control (U+202E)"},
    };
    for (const QStringList& command : takeChatIds)
        for (const BadChatId& b : badChatIds) {
            QStringList args = command;
            args[args.indexOf("#")] = b.given;
            cases << Case{args, 2,
                          "'" + b.shown + "' is not a chat id: it " + b.why + "\nusage: mirvale-admin " + command[0] + " "};
        }
    cases << Case{{"flag-new", ""}, 2, "'' is neither a record id nor a mobile number\nusage: mirvale-admin flag-new "};
    const auto expectAsCase = [](const Case& c, const ToolRun& r) {
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    };
    for (const Case& c : cases) expectAsCase(c, adminHere(c.args));
    for (qsizetype i = 0; i < byProcess.size(); ++i) expectAsCase(byProcess[i], finish(*running[i], byProcess[i].args));
    const QStringList after = state();
    EXPECT_EQ(after.value(0), before.value(0));
    EXPECT_EQ(after.value(1), before.value(1)) << "no chat was started";
    EXPECT_TRUE(admin({"--help"}).out.contains("seed-demo"));

    // A chat id with a letter is itself: the consultation expert speaks in
    // its consultation and to a patient, and lists both.
    const ToolRun expert = admin({"conversations", "doctor001"});
    ASSERT_EQ(expert.exitCode, 0) << expert.err.toStdString();
    const QString consultation = expert.out.section('\t', 0, 0);
    ASSERT_FALSE(consultation.isEmpty()) << expert.out.toStdString();
    const ToolRun answered =
        admin({"say", "--from", "doctor001", "--conversation", consultation, "--text", "请按时服药"});
    EXPECT_EQ(answered.exitCode, 0) << answered.err.toStdString();
    const ToolRun greeted = admin({"say", "--from", "doctor001", "--peer", "13900000001", "--text", "您好"});
    EXPECT_EQ(greeted.exitCode, 0) << greeted.err.toStdString();
    const QString chats = admin({"conversations", "doctor001"}).out;
    EXPECT_EQ(chats.count('\n'), 2) << chats.toStdString();
    EXPECT_TRUE(chats.contains("doctor001: 请按时服药") && chats.contains("doctor001: 您好")) << chats.toStdString();
}

// A family member goes by its record id, which is random hex: most start with
// a digit, and a few are digits only, as a number written wrong would be.
TEST_F(AdminToolTest, FlagNewFindsAMemberWhateverItsRecordIdStartsWith) {
    initialise();
    ASSERT_EQ(admin({"seed-demo"}).exitCode, 0);
    auto client = openClient();
    const auto family = find(*client, Query("Members").whereKeyEqualTo("patientPhoneNumber", "13900000001"));
    ASSERT_FALSE(family.isEmpty());
    const QJsonObject user = pointer("_User", family[0]->objectForKey("userObject").toObject()->objectId());
    for (const QString& id : {QStringLiteral("5c0ffee0000000000000abcd"), QStringLiteral("013800000001000000000000")}) {
        SCOPED_TRACE(id.toStdString());
        QList<SaveResult> saved;
        ASSERT_FALSE(service().save(Actor::service(),
                                    {SaveOp{"Members", id, true,
                                            {{"userObject", user}, {"patientName", "成员" + id.left(1)}, {"newDocument", 0}},
                                            {}}},
                                    &saved));
        const ToolRun flagged = admin({"flag-new", id});
        ASSERT_EQ(flagged.exitCode, 0) << flagged.err.toStdString();
        EXPECT_TRUE(flagged.out.startsWith("flagged member 成员" + id.left(1) + "\n")) << flagged.out.toStdString();
        StoredRecord member;
        ASSERT_FALSE(service().get(Actor::service(), "Members", id, &member));
        EXPECT_EQ(member.data.value("newDocument").toInt(), 1);
    }
}

// Names that would forge or hide what the operator reads: refused on input,
// and whatever a client stored is printed with its invisible characters escaped.
TEST_F(AdminToolTest, NamesAreRefusedOnInputAndListedEscaped) {
    initialise();
    // A pending doctor's record as a client could store it before names were checked.
    const QString forged = QString::fromUtf8("王芳\t审核通过\x1b[8m");
    QList<SaveResult> saved;
    ASSERT_FALSE(service().save(Actor::service(),
                                {SaveOp{"DoctorInformation", ServiceEngine::newObjectId(), true,
                                        {{"name", forged}, {"phoneNumber", "13900000001"}}, {}}},
                                &saved));
    const ToolRun listed = admin({"doctors"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, QString::fromUtf8("13900000001\t王芳\\t审核通过\\u{1b}[8m\t待审核\n"));

    // The name's bytes as a shell hands them over, invalid UTF-8 included.
    const auto addPatient = [&](const QByteArray& name) {
        const QStringList args = {"patient", "add", "13900000002", "#"};
        return finish(*start(args, name), args);
    };
    struct Case {
        const char* what;
        QByteArray name;
        const char* message;
    };
    const QList<Case> cases = {
        {"a tab", "王\t芳", "control character"},
        {"a line break", "王\n芳", "control character"},
        {"an escape sequence", "王芳\x1b[8m", "control character"},
        {"a direction override", "王芳\xe2\x80\xae", "direction control"},
        {"zero-width characters only", "\xe2\x80\x8b\xe2\x80\x8b", "nothing visible"},
        {"invalid UTF-8", "\xff\xfe王", "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        const ToolRun r = addPatient(c.name);
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
    }
    EXPECT_EQ(addPatient("王芳").exitCode, 0) << "an ordinary name";

    // A chat text may break lines, and nothing else of the kind.
    EXPECT_EQ(admin({"say", "--from", "13900000002", "--peer", "13900000001", "--text", "第一行\n第二行"}).exitCode, 0);
    const ToolRun escaped = admin({"say", "--from", "13900000002", "--peer", "13900000001", "--text", "看\x1b[2J"});
    EXPECT_EQ(escaped.exitCode, 2);
    const ToolRun chats = admin({"conversations", "13900000002"});
    ASSERT_EQ(chats.exitCode, 0) << chats.err.toStdString();
    EXPECT_TRUE(chats.out.contains("第一行\\n第二行")) << chats.out.toStdString();
    EXPECT_EQ(chats.out.count('\n'), 1) << chats.out.toStdString();
}

// A stranger locks the common lane and spends the number's codes: the owner on
// a phone the account never signed in on (a lost or replaced one) can neither
// sign in nor reset the password, until the operator unlocks the account.
TEST_F(AdminToolTest, UnlockLetsTheOwnerBackInOnAPhoneTheAccountNeverSignedInOn) {
    initialise();
    const QString phone = "13900000001";
    ASSERT_FALSE(service().createUserAsService(phone, "right12", phone, nullptr));
    // The tool counts the number's day on the real clock.
    nowMs = QDateTime::currentMSecsSinceEpoch();
    const auto logInOn = [&](const QString& device, const QString& password) {
        SessionResult session;
        return service().logIn(phone, password, &session, device).code;
    };
    ASSERT_EQ(logInOn("old-phone", "right12"), Error::None);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(logInOn("old-phone", "wrong12"), Error::WrongPassword);
    for (int failures = 0; failures < UserAccounts::kFailuresBeforeLock; ++failures) {
        nowMs += UserAccounts::delayAfterFailures(failures);
        ASSERT_EQ(logInOn("stranger-device", "wrong12"), Error::WrongPassword) << failures;
    }
    for (int i = 0; i < UserAccounts::kMaximumCodesPerDay; ++i) {
        nowMs += UserAccounts::kResendGapMs;
        ASSERT_FALSE(service().requestPasswordReset(phone, QStringLiteral("stranger-%1").arg(i))) << i;
    }
    nowMs += UserAccounts::kResendGapMs;
    const QString newPhone = "new-phone";
    const auto expectKeptOut = [&] {
        EXPECT_EQ(logInOn(newPhone, "right12"), Error::TooManyTries);
        EXPECT_EQ(service().requestPasswordReset(phone, newPhone).code, Error::SendTooOften);
    };
    expectKeptOut();

    // Refused input changes nothing.
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const QList<Case> cases = {
        {{"unlock"}, 2, "'unlock' takes 1 argument"},
        {{"unlock", phone, phone}, 2, "'unlock' takes 1 argument"},
        {{"unlock", "not-a-phone"}, 2, "is not a mobile number"},
        {{"unlock", phone + "\n"}, 2, "is not a mobile number"},
        {{"unlock", "+86 " + phone}, 2, "is not a mobile number"},
        {{"unlock", "13700000000"}, 1, "no account with the phone number 13700000000"},
    };
    for (const Case& c : cases) {
        const ToolRun r = admin(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    expectKeptOut();

    const ToolRun unlocked = admin({"unlock", phone});
    ASSERT_EQ(unlocked.exitCode, 0) << unlocked.err.toStdString();
    EXPECT_EQ(unlocked.out, phone + ": cleared 2 sign-in lane(s) (1 locked, 103 wrong passwords) and 10 SMS code(s) "
                                    "of the last 24 hours from the number's count\n");
    ASSERT_FALSE(service().requestPasswordReset(phone, newPhone)) << "the number has its day's codes again";
    EXPECT_EQ(logInOn(newPhone, "right12"), Error::None);
    EXPECT_EQ(outbox(phone).size(), UserAccounts::kMaximumCodesPerDay + 1) << "the outbox keeps what was sent";
    EXPECT_EQ(admin({"unlock", phone}).out,
              phone + ": cleared 0 sign-in lane(s) (0 locked, 0 wrong passwords) and 1 SMS code(s) "
                      "of the last 24 hours from the number's count\n");
    EXPECT_TRUE(admin({"--help"}).out.contains("unlock PHONE"));
}

// Every command that takes a phone takes it as the service counts one number
// (its 11 digits alone or after +86, 86, 0086 or 0) and means that number:
// it finds the account and records that hold it, and writes and prints it as
// they hold it, the 11 digits the app's forms take.
TEST_F(AdminToolTest, EveryCommandTakesANumberInEachSpellingTheServiceCounts) {
    initialise();
    ASSERT_EQ(admin({"seed-demo"}).exitCode, 0);
    const QString doctor = "13800000003";
    struct Status {
        const char* command;
        const char* shown;
    };
    const Status statuses[] = {{"approve", "审核通过"}, {"refuse", "审核未通过"}, {"pending", "待审核"}};
    const QStringList prefixes{"", "+86", "86", "0086", "0"};
    // The tool counts the number's day on the real clock.
    nowMs = QDateTime::currentMSecsSinceEpoch();
    auto client = openClient();
    for (int i = 0; i < prefixes.size(); ++i) {
        const QString& prefix = prefixes[i];
        SCOPED_TRACE(prefix.isEmpty() ? std::string("plain") : prefix.toStdString());
        const QString patient = QStringLiteral("1370000000%1").arg(i), name = QStringLiteral("病人%1").arg(i);
        const QString text = QStringLiteral("你好%1").arg(i);
        // The tool's entry in this process: a process per command showed
        // nothing more, and sixty of them took half a test's time in the
        // sanitizer build on a busy machine.
        const auto run = [&](const QStringList& args, int code, const QString& expected) {
            const ToolRun r = adminHere(args);
            EXPECT_EQ(r.exitCode, code) << args.join(' ').toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE((code == 0 ? r.out : r.err).contains(expected))
                << args.join(' ').toStdString() << ": " << r.out.toStdString() << r.err.toStdString();
            return r;
        };

        const ToolRun added = run({"patient", "add", prefix + patient, name}, 0, "(" + patient + ") added");
        EXPECT_TRUE(signIn(*client, patient, added.out.section("password: ", 1).trimmed()))
            << "the account holds the 11 digits";
        client->logOut();
        run({"patient", "add", prefixes[(i + 1) % prefixes.size()] + patient, name}, 1,
            "the mobile number " + patient + " already has an account");

        const Status& status = statuses[i % 3];
        run({status.command, prefix + doctor}, 0, doctor + "\t王芳\t" + QString::fromUtf8(status.shown) + "\n");
        run({"group", "add", prefix + doctor, prefix + patient}, 0,
            "patient " + patient + " is in the chat group of " + doctor);
        run({"flag-new", prefix + patient}, 0, "flagged patient " + name);
        run({"push", prefix + doctor, "--text", text}, 1, "the doctor " + doctor + " has no installation");
        run({"say", "--from", prefix + doctor, "--peer", prefix + patient, "--text", text}, 0, "");
        const ToolRun chats = run({"conversations", prefix + patient}, 0, doctor + ": " + text);
        if (!prefix.isEmpty()) {
            EXPECT_FALSE(chats.out.contains(prefix + doctor)) << "a chat id in another spelling: " << chats.out.toStdString();
        }

        ASSERT_FALSE(service().requestPasswordReset(patient, "device"));
        run({"sms", prefix + patient}, 0, patient + "\t" + lastCode(patient));
        run({"unlock", prefix + patient}, 0, patient + ": cleared 0 sign-in lane(s) (0 locked, 0 wrong passwords) and 1 SMS code(s)");
        run({"seed-scale", prefix + doctor, "--patients", "1"}, 0, "doctor " + doctor + ": 1 patient(s) added");
    }
    // The group holds each patient once, under its one number.
    const auto rows = find(*client, Query("DoctorInformation").whereKeyEqualTo("phoneNumber", doctor)
                                        .includeKey("inChatGroup.hasUsers"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->objectForKey("inChatGroup").toObject()->objectForKey("hasUsers").toList().size(),
              2 * prefixes.size());
}

// A number that two accounts or records hold in two spellings names nobody
// for certain: the tool lists them and changes or sends nothing.
TEST_F(AdminToolTest, ANumberHeldInTwoSpellingsChangesNothing) {
    initialise();
    const QString number = "13700000009";
    ASSERT_FALSE(service().createUserAsService(number, "right12", number, nullptr));
    ASSERT_FALSE(service().createUserAsService("86" + number, "right12", "86" + number, nullptr));
    for (const QString& held : {number, "0" + number}) {
        QList<SaveResult> saved;
        ASSERT_FALSE(service().save(Actor::service(),
                                    {SaveOp{"DoctorInformation", ServiceEngine::newObjectId(), true,
                                            {{"name", "王" + held}, {"phoneNumber", held}}, {}}},
                                    &saved));
    }
    const QString before = admin({"doctors"}).out;
    struct Case {
        QStringList args;
        const char* message;
    };
    const QList<Case> cases = {
        {{"approve", "+86" + number}, "2 doctor records belong to +86" },
        {{"say", "--from", number, "--peer", "13800000001", "--text", "x"}, "all have the number 13700000009"},
        {{"conversations", "0086" + number}, "all have the number 13700000009"},
    };
    for (const Case& c : cases) {
        const ToolRun r = admin(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_EQ(admin({"doctors"}).out, before);
    EXPECT_EQ(admin({"conversations", "13800000001"}).out, "") << "nothing was said";
}

// The demo's numbers are free only when no account holds them in any spelling.
TEST_F(AdminToolTest, SeedDemoRefusesANumberAnAccountHoldsInAnotherSpelling) {
    initialise();
    ASSERT_FALSE(service().createUserAsService("+8613900000002", "right12", "+8613900000002", nullptr));
    const ToolRun seeded = admin({"seed-demo"});
    EXPECT_EQ(seeded.exitCode, 1);
    EXPECT_TRUE(seeded.err.contains("demo data is already there (account 13900000002 exists)"))
        << seeded.err.toStdString();
    EXPECT_EQ(admin({"doctors"}).out, "no doctors\n");
}
