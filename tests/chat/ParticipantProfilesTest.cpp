// The chat participant and the profile provider: lookups among doctors, then
// patients, a query per class for a whole batch, one query at a time, and
// never a waiting GUI thread.
#include <algorithm>

#include <QCoreApplication>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "background/BackgroundPriority.h"
#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "chat/ChatServiceSetup.h"
#include "chat/ChatUser.h"
#include "chat/ParticipantProfiles.h"
#include "chatkit/ChatKit.h"
#include "records/RecordKeys.h"
#include "setup/ServiceRecordWriter.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "ui/Preferences.h"
#include "records/RecordAccessRules.h"

namespace {

using mirvale::ChatUser;
namespace keys = mirvale::keys;

constexpr char kAppId[] = "profiles-test-app";
constexpr char kClientKey[] = "profiles-test-key";
constexpr char kViewer[] = "13900000009";
constexpr char kViewerPassword[] = "secret1";

bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

using testsupport::waitUntil;

// Ends the program, rather than letting it hang, when the GUI thread has not
// come back within the time: a GUI thread waiting for a lookup never would.
class GuiWatchdog {
public:
    explicit GuiWatchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : thread_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!disarmed_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: the GUI thread is blocked in %s\n", what);
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          }) {}
    ~GuiWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        disarmed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;
};

// One query as the provider started it.
struct QueryCall {
    QString className;
    bool startedOnGui = false;
    int nice = 0;  // of the thread that asked
};

// A service folder with doctors and patients, a backend client of its own,
// and the provider's queries going through that client while being watched.
class ParticipantProfilesTest : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        backend::Error error;
        backend::ServiceEngine::Options options;
        options.fastPasswordHashing = true;
        engine_ = backend::ServiceEngine::open(dataDir(), options, &error);
        ASSERT_TRUE(engine_) << error.localizedDescription.toStdString();
        ASSERT_FALSE(engine_->initialise(kAppId, kClientKey).isError());
        // The profiles are looked up by an approved doctor whose chat group
        // holds the patients (the service reads patients to nobody else).
        backend::StoredRecord viewer;
        ASSERT_FALSE(
            mirvale::ServiceRecordWriter(*engine_).createUser(kViewer, kViewerPassword, kViewer, &viewer).isError());
        viewerGroup_ = addRow(keys::chatgroup::kClass, {});
        addRow(keys::doctor::kClass,
               {{keys::doctor::kUserObject, userPointer(viewer.objectId)},
                {keys::doctor::kApprovalStatus, keys::doctor::kApproved},
                {keys::doctor::kInChatGroup,
                 QJsonObject{{"__type", "Pointer"}, {"className", keys::chatgroup::kClass}, {"objectId", viewerGroup_}}}});
        mirvale::RecordAccessRules::install();
        client_ = backend::Client::create({kAppId, kClientKey, dataDir(), deviceDir(), options}, &error);
        ASSERT_TRUE(client_) << error.localizedDescription.toStdString();
        bool signedIn = false;
        client_->logInWithUsername(kViewer, kViewerPassword, [&](const backend::ObjectPtr& user, const backend::Error&) {
            signedIn = user != nullptr;
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return signedIn; }));
        backend::Client* client = client_.get();
        mirvale::setProfileQueryRunner([this, client](const backend::Query& query, backend::RecordsCallback callback) {
            QueryCall call{query.className(), onGuiThread(), background::currentThreadNice()};
            const char* failing = failClass_.load();
            const bool fail = failing && query.className() == QLatin1String(failing);
            {
                QMutexLocker lock(&mutex_);
                calls_.append(call);
                maxOutstanding_ = std::max(maxOutstanding_, ++outstanding_);
            }
            auto answer = [this, callback, fail](const backend::QueryResult& rows, const backend::Error& error) {
                {
                    QMutexLocker lock(&mutex_);
                    --outstanding_;
                    if (!onGuiThread()) ++answersOffGui_;
                }
                if (fail)
                    callback({}, backend::Error::make(backend::Error::InvalidValue));
                else
                    callback(rows, error);
            };
            client->findRecordsAlongside(query, answer);
        });
    }
    void TearDown() override {
        mirvale::setProfileQueryRunner({});
        if (client_) client_->waitForIdle();
        QCoreApplication::processEvents();
        client_.reset();
        engine_.reset();
        TempDataFolder::TearDown();
    }

    QString viewerGroup_;
    QJsonArray groupPatients_;

    QString addRow(const char* className, const QJsonObject& fields) {
        QString id;
        const backend::Error error =
            mirvale::ServiceRecordWriter(*engine_).create(QString::fromUtf8(className), fields, &id);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
        return id;
    }
    static QJsonObject userPointer(const QString& userId) {
        return mirvale::ServiceRecordWriter::pointer(QString::fromUtf8(keys::kUserClass), userId);
    }
    QJsonObject headImage(const QString& name) {
        backend::StoredFile file;
        EXPECT_FALSE(engine_->saveFile(QByteArray("png bytes of ") + name.toUtf8(), name, &file).isError());
        headImageUrls_.insert(name, file.url);
        return mirvale::ServiceRecordWriter::file(file);
    }
    // The account `userId`, whose user name (its chat id) is `username`, unless it is there.
    void ensureUser(const QString& userId, const QString& username) {
        if (users_.contains(userId)) return;
        users_.insert(userId);
        QList<backend::SaveResult> results;
        EXPECT_FALSE(engine_
                         ->save(backend::Actor::service(),
                                {backend::SaveOp{keys::kUserClass, userId, true, {{keys::user::kUsername, username}}, {}}},
                                &results)
                         .isError());
    }
    // A profile of the account `userId`, whose own number is `ownNumber` (the
    // record's number unless given).
    void addDoctor(const QString& phone, const QString& name, const QString& userId, bool withHead,
                   const QString& ownNumber = {}) {
        ensureUser(userId, ownNumber.isEmpty() ? phone : ownNumber);
        QJsonObject fields{{keys::doctor::kUserObject, userPointer(userId)},
                           {keys::doctor::kName, name},
                           {keys::doctor::kPhoneNumber, phone}};
        if (withHead) fields.insert(keys::doctor::kHeadImage, headImage(name));
        addRow(keys::doctor::kClass, fields);
    }
    // A patient's profile in the viewer's group, of the account `userId`
    // (none: the service's own profile), holding the visiting number `phone`.
    void addPatient(const QString& phone, const QString& name, const QString& userId, const QString& ownNumber = {}) {
        QJsonObject fields{{keys::patient::kName, name},
                           {keys::patient::kPatientPhoneNumber, phone},
                           {keys::patient::kHeadImage, headImage(name)}};
        if (!userId.isEmpty()) {
            ensureUser(userId, ownNumber.isEmpty() ? phone : ownNumber);
            fields.insert(keys::patient::kUserObject, userPointer(userId));
        }
        const QString id = addRow(keys::patient::kClass, fields);
        groupPatients_.append(QJsonObject{{"__type", "Pointer"}, {"className", keys::patient::kClass}, {"objectId", id}});
        QList<backend::SaveResult> results;
        EXPECT_FALSE(engine_
                         ->save(backend::Actor::service(),
                                {backend::SaveOp{keys::chatgroup::kClass, viewerGroup_, false,
                                                 {{keys::chatgroup::kHasUsers, groupPatients_}}, {}}},
                                &results)
                         .isError());
    }

    struct Answer {
        QList<chatkit::ParticipantPtr> participants;
        realtime::Error error;
        int calls = 0;
        bool onCallingThread = false;
    };
    // Runs the provider on a worker thread, as the chat component does; the
    // completion must have come before the provider returned.
    Answer fetchOnWorker(const QStringList& ids) {
        auto answer = std::make_shared<Answer>();
        std::atomic_bool returned = false;
        std::unique_ptr<QThread> worker(QThread::create([&, answer] {
            const QThread* self = QThread::currentThread();
            mirvale::fetchParticipantProfiles(ids, [answer, self](QList<chatkit::ParticipantPtr> list,
                                                                  const realtime::Error& error) {
                answer->participants = list;
                answer->error = error;
                answer->onCallingThread = QThread::currentThread() == self;
                ++answer->calls;
            });
            EXPECT_EQ(answer->calls, 1) << "the completion came before the provider returned";
            returned = true;
        }));
        worker->start();
        EXPECT_TRUE(waitUntil([&] { return returned.load(); }));
        worker->wait();
        QCoreApplication::processEvents();
        return *answer;
    }

    QStringList queriedClasses() {
        QMutexLocker lock(&mutex_);
        QStringList classes;
        for (const QueryCall& call : calls_) classes << call.className;
        return classes;
    }

    std::unique_ptr<backend::ServiceEngine> engine_;
    std::unique_ptr<backend::Client> client_;
    QHash<QString, QString> headImageUrls_;
    QSet<QString> users_;
    std::atomic<const char*> failClass_{nullptr};
    QMutex mutex_;
    QList<QueryCall> calls_;
    int outstanding_ = 0;
    int maxOutstanding_ = 0;
    int answersOffGui_ = 0;
};

const QString kDoctorPhone = QStringLiteral("13800000001");
const QString kBareDoctor = QStringLiteral("13800000002");
const QString kPatientPhone = QStringLiteral("13900000001");
const QString kBoth = QStringLiteral("13700000001");
const QString kNobody = QStringLiteral("13600000000");

TEST_F(ParticipantProfilesTest, AnEmptyListFailsWithUserIdsIsNilAndAsksNothing) {
    const Answer answer = fetchOnWorker({});
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.participants.isEmpty());
    EXPECT_TRUE(answer.error.isError());
    EXPECT_EQ(answer.error.domain, QStringLiteral("ChatServiceSetup"));
    EXPECT_EQ(answer.error.code, 0);
    EXPECT_EQ(answer.error.userInfo.value(QStringLiteral("code")), QVariant(0));
    EXPECT_EQ(answer.error.localizedDescription, QStringLiteral("User ids is nil"));
    EXPECT_TRUE(queriedClasses().isEmpty());

    // On the GUI thread too, at once and only once.
    int calls = 0;
    mirvale::fetchParticipantProfiles({}, [&](QList<chatkit::ParticipantPtr> list, const realtime::Error& error) {
        ++calls;
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(error.localizedDescription, QStringLiteral("User ids is nil"));
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(ParticipantProfilesTest, DoctorsThenPatientsThenBareParticipantsInIdOrderFromOneQueryPerClass) {
    addDoctor(kDoctorPhone, QStringLiteral("王医生"), QStringLiteral("userD1"), true);
    addDoctor(kBareDoctor, QStringLiteral("李医生"), QStringLiteral("userD2"), false);
    addPatient(kPatientPhone, QStringLiteral("张三"), QStringLiteral("userP1"));
    // One account with both profiles.
    addDoctor(kBoth, QStringLiteral("赵医生"), QStringLiteral("userB"), true);
    addPatient(kBoth, QStringLiteral("赵病人"), QStringLiteral("userB"));

    const QStringList ids{kDoctorPhone, kPatientPhone, kNobody, kBareDoctor, kBoth, kPatientPhone};
    const Answer answer = fetchOnWorker(ids);
    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.error.isError());
    EXPECT_TRUE(answer.onCallingThread);
    ASSERT_EQ(answer.participants.size(), ids.size());

    struct Expected {
        QString userId, name, avatarOf;
    };
    const QList<Expected> expected{
        {"userD1", "王医生", "王医生"},
        {"userP1", "张三", "张三"},
        {{}, {}, {}},  // nobody: only the client id
        {"userD2", "李医生", {}},  // a doctor without a head image has no avatar
        {"userB", "赵医生", "赵医生"},  // doctor and patient: the doctor
        {"userP1", "张三", "张三"},  // the same id again, looked up again
    };
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const chatkit::ParticipantPtr& p = answer.participants[i];
        ASSERT_TRUE(p);
        EXPECT_EQ(p->clientId(), ids[i]);
        EXPECT_EQ(p->userId(), expected[i].userId);
        EXPECT_EQ(p->name(), expected[i].name);
        if (expected[i].avatarOf.isEmpty())
            EXPECT_FALSE(p->avatarURL().isValid());
        else
            EXPECT_EQ(p->avatarURL(), QUrl(headImageUrls_.value(expected[i].avatarOf)));
        EXPECT_TRUE(std::dynamic_pointer_cast<const ChatUser>(p));
    }
    EXPECT_TRUE(answer.participants[2]->userId().isNull());
    EXPECT_TRUE(answer.participants[2]->name().isNull());

    // The doctors for every id, then the patients by number for the ids no
    // doctor has, then by account for the one still left.
    const QString d = keys::doctor::kClass, u = keys::patient::kClass;
    EXPECT_EQ(queriedClasses(), (QStringList{d, u, u}));
    {
        QMutexLocker lock(&mutex_);
        EXPECT_EQ(maxOutstanding_, 1);
        // Answered on the service's readers, not handed through the GUI thread.
        EXPECT_EQ(answersOffGui_, calls_.size());
        for (const QueryCall& call : calls_) EXPECT_FALSE(call.startedOnGui);
    }

    // Asked again, the answers are the kept ones; once forgotten (a sign-out), the service is asked again.
    const Answer again = fetchOnWorker({kNobody, kPatientPhone, kDoctorPhone});
    ASSERT_EQ(again.participants.size(), 3);
    EXPECT_TRUE(again.participants[0]->name().isNull());
    EXPECT_EQ(again.participants[1]->name(), QStringLiteral("张三"));
    EXPECT_EQ(again.participants[2]->name(), QStringLiteral("王医生"));
    EXPECT_EQ(queriedClasses().size(), 3) << "nothing asked for the kept ids";
    mirvale::forgetParticipantProfiles();
    fetchOnWorker({kDoctorPhone});
    EXPECT_EQ(queriedClasses(), (QStringList{d, u, u, d}));
}

// A number in a record is its writer's to choose: a record claiming another
// person's number (kept from before the service refused such writes) shows
// nobody but its owner. An id resolves to the profile of its own account.
TEST_F(ParticipantProfilesTest, AnIdResolvesOnlyToTheProfileItsOwnAccountOwns) {
    struct Case {
        const char* what;
        QString victim, victimName;
        bool impostorIsDoctor;
    };
    const QList<Case> cases = {
        {"a doctor record with the patient's number", kPatientPhone, QStringLiteral("张三"), true},
        {"a second patient profile, filed first, with another patient's number", QStringLiteral("13900000002"),
         QStringLiteral("李四"), false},
    };
    QStringList ids;
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString impostor = QStringLiteral("impostor%1").arg(i);
        const QString impostorNumber = QStringLiteral("1350000000%1").arg(i);
        if (c.impostorIsDoctor) {
            addDoctor(c.victim, QStringLiteral("冒名者"), impostor, true, impostorNumber);
        } else {
            addPatient(impostorNumber, QStringLiteral("甲"), impostor);
            addPatient(c.victim, QStringLiteral("冒名者"), impostor, impostorNumber);
        }
        addPatient(c.victim, c.victimName, "user" + c.victim);
        ids << c.victim;
    }
    const Answer answer = fetchOnWorker(ids);
    ASSERT_EQ(answer.participants.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const chatkit::ParticipantPtr& p = answer.participants[i];
        EXPECT_EQ(p->name(), cases[i].victimName) << cases[i].what;
        EXPECT_EQ(p->userId(), "user" + cases[i].victim) << cases[i].what;
        EXPECT_EQ(p->avatarURL(), QUrl(headImageUrls_.value(cases[i].victimName))) << cases[i].what;
    }
}

// A patient's profile holds its visiting person's number, which may be
// anyone's (its mother's, say): the patient is still shown by its name under
// the number its account verified, and the number it holds shows nobody. A
// profile without an owner is the service's own, shown under its number.
TEST_F(ParticipantProfilesTest, APatientIsFoundByItsAccountWhateverNumberItsProfileHolds) {
    const QString mother = QStringLiteral("13911110000");
    const QString serviceOwn = QStringLiteral("13900000003");
    addPatient(mother, QStringLiteral("张三"), QStringLiteral("userP1"), kPatientPhone);
    addPatient(QString(), QStringLiteral("李四"), QStringLiteral("userP2"), QStringLiteral("13900000002"));
    addPatient(serviceOwn, QStringLiteral("王五"), QString());
    struct Case {
        QString id, name, userId;
    };
    const QList<Case> cases = {
        {kPatientPhone, QStringLiteral("张三"), QStringLiteral("userP1")},
        {mother, {}, {}},
        {QStringLiteral("13900000002"), QStringLiteral("李四"), QStringLiteral("userP2")},
        {serviceOwn, QStringLiteral("王五"), {}},
    };
    QStringList ids;
    for (const Case& c : cases) ids << c.id;
    const Answer answer = fetchOnWorker(ids);
    ASSERT_EQ(answer.participants.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].id.toStdString());
        const chatkit::ParticipantPtr& p = answer.participants[i];
        EXPECT_EQ(p->clientId(), cases[i].id);
        EXPECT_EQ(p->name(), cases[i].name);
        EXPECT_EQ(p->userId(), cases[i].userId);
        if (!cases[i].name.isEmpty()) {
            EXPECT_EQ(p->avatarURL(), QUrl(headImageUrls_.value(cases[i].name)));
        }
    }
}

// More ids than one answer holds: a query names at most a thousand ids and an
// answer holds at most a thousand rows, so a big batch takes a few paged
// queries, and each id still gets its first row in the service's order.
TEST_F(ParticipantProfilesTest, ABigBatchTakesAFewPagedQueriesAndEachIdGetsItsFirstRow) {
    const auto doctorPhone = [](int i) { return QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')); };
    const auto patientPhone = [](int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); };
    constexpr int kDoctors = 1200, kPatients = 300, kNobodies = 5;
    QStringList ids;
    ASSERT_FALSE(engine_->runInTransaction([&]() -> backend::Error {
        QList<backend::SaveOp> ops;
        const auto user = [&](const QString& id, const QString& number) {
            ops << backend::SaveOp{keys::kUserClass, id, true, {{keys::user::kUsername, number}}, {}};
        };
        // Each profile's account has the profile's number as user name.
        for (int i = 0; i < kDoctors; ++i) user(QStringLiteral("d%1").arg(i), doctorPhone(i));
        const auto doctor = [&](int i, const QString& name) {
            ops << backend::SaveOp{keys::doctor::kClass, backend::ServiceEngine::newObjectId(), true,
                                   {{keys::doctor::kUserObject, userPointer(QStringLiteral("d%1").arg(i))},
                                    {keys::doctor::kName, name},
                                    {keys::doctor::kPhoneNumber, doctorPhone(i)}},
                                   {}};
        };
        // The first number has a second row right after its first: the first
        // page fills up before the thousandth id is found.
        doctor(0, QStringLiteral("医生0"));
        doctor(0, QStringLiteral("医生0的第二行"));
        for (int i = 1; i < kDoctors; ++i) doctor(i, QStringLiteral("医生%1").arg(i));
        for (int i = 0; i < kPatients; ++i) {
            user(QStringLiteral("p%1").arg(i), patientPhone(i));
            const QString id = backend::ServiceEngine::newObjectId();
            ops << backend::SaveOp{keys::patient::kClass, id, true,
                                   {{keys::patient::kUserObject, userPointer(QStringLiteral("p%1").arg(i))},
                                    {keys::patient::kName, QStringLiteral("患者%1").arg(i)},
                                    {keys::patient::kPatientPhoneNumber, patientPhone(i)}},
                                   {}};
            groupPatients_.append(mirvale::ServiceRecordWriter::pointer(keys::patient::kClass, id));
        }
        ops << backend::SaveOp{keys::chatgroup::kClass, viewerGroup_, false,
                               {{keys::chatgroup::kHasUsers, groupPatients_}}, {}};
        QList<backend::SaveResult> results;
        return engine_->save(backend::Actor::service(), ops, &results);
    }).isError());
    for (int i = 0; i < kDoctors; ++i) ids << doctorPhone(i);
    for (int i = 0; i < kPatients; ++i) ids << patientPhone(i);
    for (int i = 0; i < kNobodies; ++i) ids << QStringLiteral("137%1").arg(i, 8, 10, QLatin1Char('0'));

    const Answer answer = fetchOnWorker(ids);
    ASSERT_EQ(answer.participants.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        const chatkit::ParticipantPtr& p = answer.participants[i];
        const QString expected = i < kDoctors                ? QStringLiteral("医生%1").arg(i)
                                 : i < kDoctors + kPatients ? QStringLiteral("患者%1").arg(i - kDoctors)
                                                            : QString();
        ASSERT_EQ(p->clientId(), ids[i]);
        ASSERT_EQ(p->name(), expected) << "id " << i;
    }
    // The first thousand ids: two pages of doctors (no patient query, every
    // one a doctor); the rest: one page of doctors, one of patients by number,
    // one by account for the ids nobody has.
    const QString d = keys::doctor::kClass, u = keys::patient::kClass;
    EXPECT_EQ(queriedClasses(), (QStringList{d, d, d, u, u}));
}

TEST_F(ParticipantProfilesTest, AFailingDoctorQueryStillFindsThePatientAndAFailingPatientQueryGivesABareOne) {
    addDoctor(kBoth, QStringLiteral("赵医生"), QStringLiteral("userB"), true);
    addPatient(kBoth, QStringLiteral("赵病人"), QStringLiteral("userB"));

    failClass_ = keys::doctor::kClass;
    Answer answer = fetchOnWorker({kBoth});
    ASSERT_EQ(answer.participants.size(), 1);
    EXPECT_EQ(answer.participants[0]->name(), QStringLiteral("赵病人"));
    EXPECT_EQ(answer.participants[0]->userId(), QStringLiteral("userB"));

    addPatient(kPatientPhone, QStringLiteral("张三"), QStringLiteral("userP1"));
    failClass_ = keys::patient::kClass;
    answer = fetchOnWorker({kPatientPhone});
    ASSERT_EQ(answer.participants.size(), 1);
    EXPECT_FALSE(answer.error.isError());
    EXPECT_EQ(answer.participants[0]->clientId(), kPatientPhone);
    EXPECT_TRUE(answer.participants[0]->name().isNull());

    // What a failure left unknown is asked again, not kept as nobody.
    failClass_ = nullptr;
    answer = fetchOnWorker({kPatientPhone});
    ASSERT_EQ(answer.participants.size(), 1);
    EXPECT_EQ(answer.participants[0]->name(), QStringLiteral("张三"));
}

TEST_F(ParticipantProfilesTest, OnTheGuiThreadItReturnsAtOnceAndCompletesOnceFromAWorker) {
    // The app's own priority for its background threads (the fixture's reset restores the tests').
    background::setNiceOffset(background::kNiceOffset);
    addDoctor(kDoctorPhone, QStringLiteral("王医生"), QStringLiteral("userD1"), true);
    addPatient(kPatientPhone, QStringLiteral("张三"), QStringLiteral("userP1"));

    std::atomic_int calls = 0;
    std::atomic_bool fromGui = true;
    QList<chatkit::ParticipantPtr> received;
    QMutex receivedMutex;
    {
        GuiWatchdog watchdog("fetchParticipantProfiles on the GUI thread");
        mirvale::fetchParticipantProfiles({kDoctorPhone, kPatientPhone, kNobody},
                                          [&](QList<chatkit::ParticipantPtr> list, const realtime::Error&) {
                                              fromGui = onGuiThread();
                                              QMutexLocker lock(&receivedMutex);
                                              received = list;
                                              ++calls;
                                          });
        // Nothing could have answered yet: every answer needs this thread.
        EXPECT_EQ(calls.load(), 0);
    }
    {
        GuiWatchdog watchdog("waiting for the GUI-thread call's lookups");
        EXPECT_TRUE(waitUntil([&] { return calls.load() > 0; }));
    }
    waitUntil([] { return false; }, 100);  // a second completion would come now
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(fromGui.load());
    {
        // And that worker gives way to the GUI thread.
        const int gui = background::currentThreadNice();
        QMutexLocker lock(&mutex_);
        ASSERT_FALSE(calls_.isEmpty());
        if (gui < 19) {
            for (const QueryCall& call : calls_) EXPECT_GT(call.nice, gui) << call.className.toStdString();
        }
    }
    QMutexLocker lock(&receivedMutex);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0]->name(), QStringLiteral("王医生"));
    EXPECT_EQ(received[1]->name(), QStringLiteral("张三"));
    EXPECT_EQ(received[2]->clientId(), kNobody);
}

TEST_F(ParticipantProfilesTest, TheChatComponentCachesWhatTheProviderFinds) {
    addDoctor(kDoctorPhone, QStringLiteral("王医生"), QStringLiteral("userD1"), true);
    addPatient(kPatientPhone, QStringLiteral("张三"), QStringLiteral("userP1"));
    chatkit::ChatKit::destroySharedInstance();
    chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
    kit.setFetchProfilesHook(mirvale::fetchParticipantProfiles);
    {
        GuiWatchdog watchdog("the chat component's profile lookups");
        kit.fetchProfilesForClientIds({kDoctorPhone, kPatientPhone, kNobody});
        EXPECT_TRUE(waitUntil([&] { return kit.cachedProfilesForClientIds({kDoctorPhone, kPatientPhone, kNobody}).has_value(); }));
    }
    EXPECT_EQ(kit.cachedProfileForClientId(kDoctorPhone)->name(), QStringLiteral("王医生"));
    EXPECT_EQ(kit.cachedProfileForClientId(kDoctorPhone)->avatarURL(), QUrl(headImageUrls_.value("王医生")));
    EXPECT_EQ(kit.cachedProfileForClientId(kPatientPhone)->userId(), QStringLiteral("userP1"));
    EXPECT_EQ(chatkit::displayName(kit.cachedProfileForClientId(kNobody), kNobody), kNobody);
    chatkit::ChatKit::destroySharedInstance();
}

TEST_F(ParticipantProfilesTest, TheChatComponentGoesAwayWithoutWaitingForeverOnALookup) {
    addDoctor(kDoctorPhone, QStringLiteral("王医生"), QStringLiteral("userD1"), true);
    chatkit::ChatKit::destroySharedInstance();
    chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
    std::atomic_bool asked = false;
    kit.setFetchProfilesHook([&](const QStringList& ids, chatkit::ProfilesCompletion done) {
        asked = true;
        mirvale::fetchParticipantProfiles(ids, std::move(done));
    });
    kit.fetchProfilesForClientIds({kDoctorPhone, kPatientPhone, kNobody});
    // The worker now waits for an answer that only the GUI thread can deliver.
    while (!asked.load()) QThread::msleep(1);
    GuiWatchdog watchdog("destroying the chat component during a lookup");
    chatkit::ChatKit::destroySharedInstance();
}

// Quitting stops a long lookup where it stands, before the backend client
// goes: the app's terminate step returns once the chat component's batch has
// ended, far short of its ids, and says the batch was cancelled.
TEST_F(ParticipantProfilesTest, QuittingStopsALongLookupWhereItStands) {
    chatkit::ChatKit::destroySharedInstance();
    chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
    std::atomic_bool completed = false;
    std::atomic_bool cancelled = false;
    // A service that answers the first query and then keeps the lookup waiting.
    std::atomic_int asked = 0;
    mirvale::setProfileQueryRunner([&asked](const backend::Query&, backend::RecordsCallback callback) {
        if (asked++ > 0) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback] { callback({}, backend::Error()); }, Qt::QueuedConnection);
    });
    kit.setFetchProfilesHook([&](const QStringList& ids, chatkit::ProfilesCompletion done) {
        mirvale::fetchParticipantProfiles(ids, [&, done](QList<chatkit::ParticipantPtr> list, const realtime::Error& e) {
            cancelled = e.localizedDescription == QLatin1String("Lookups cancelled") && list.isEmpty();
            completed = true;
            done(list, e);
        });
    });
    // Three thousand ids: the first batch's patient query never answers, nor
    // does the first query of the batches running beside it.
    QStringList ids;
    for (int i = 0; i < 3000; ++i)
        ids << QStringLiteral("1350000%1").arg(i, 4, 10, QChar('0'));
    kit.fetchProfilesForClientIds(ids);
    const int waiting = 1 + std::min(3, chatkit::ChatKit::kProfileBatchesAtOnce);
    ASSERT_TRUE(waitUntil([&] { return asked.load() >= waiting; }));
    {
        GuiWatchdog watchdog("the terminate step");
        ui::Application app{nullptr};
        mirvale::ChatServiceSetup::sharedInstance().invokeThisMethodInApplicationWillTerminate(app);
    }
    EXPECT_TRUE(completed.load()) << "the batch was still running";
    EXPECT_TRUE(cancelled.load());
    EXPECT_EQ(asked.load(), waiting) << "a query after the quit";
    chatkit::ChatKit::destroySharedInstance();
}

TEST(ChatUserTest, ConstructorsCopyArchiveAndPreferences) {
    const QUrl avatar(QStringLiteral("file:///service/files/head.png"));
    const auto full = ChatUser::userWithUserId("u1", "王医生", avatar, "13800000001");
    const auto sameId = ChatUser::userWithUserId("u2", "李医生", avatar);
    const auto bare = ChatUser::userWithClientId("13900000001");
    EXPECT_EQ(sameId->clientId(), QStringLiteral("u2"));
    EXPECT_TRUE(bare->userId().isNull());
    EXPECT_TRUE(bare->name().isNull());
    EXPECT_FALSE(bare->avatarURL().isValid());

    // A copy is its own object with the same values; it keeps the very same id.
    const auto copy = full->copy();
    EXPECT_NE(copy.get(), full.get());
    copy->setClientId("other");
    EXPECT_EQ(full->clientId(), QStringLiteral("13800000001"));
    EXPECT_EQ(copy->name(), full->name());
    EXPECT_TRUE(full->isEqualToUer(*copy));
    // Equal text from elsewhere is not the same id.
    const auto lookalike = ChatUser::userWithUserId(QString::fromUtf8(QByteArray("u") + "1"), "x", {});
    EXPECT_FALSE(full->isEqualToUer(*lookalike));

    // The archive holds exactly the present fields under their keys.
    const QJsonObject archived = QJsonDocument::fromJson(full->archivedData()).object();
    EXPECT_EQ(archived.keys(), (QStringList{"avatarURL", "clientId", "name", "userId"}));
    EXPECT_EQ(archived.value("avatarURL").toString(), avatar.toString());
    EXPECT_EQ(QJsonDocument::fromJson(bare->archivedData()).object().keys(), QStringList{"clientId"});
    const auto back = ChatUser::unarchiveWithData(full->archivedData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->userId(), full->userId());
    EXPECT_EQ(back->name(), full->name());
    EXPECT_EQ(back->avatarURL(), avatar);
    EXPECT_EQ(back->clientId(), full->clientId());
    const auto bareBack = ChatUser::unarchiveWithData(bare->archivedData());
    ASSERT_TRUE(bareBack);
    EXPECT_TRUE(bareBack->name().isNull());
    EXPECT_FALSE(bareBack->avatarURL().isValid());
    EXPECT_FALSE(ChatUser::unarchiveWithData("not an archive"));

    const QString key = QStringLiteral("ChatUserTest.saved");
    ui::Preferences::standard().removeObjectForKey(key);
    EXPECT_FALSE(ChatUser::loadFromDiskWithKey(key));
    full->saveToDiskWithKey(key);
    const auto loaded = ChatUser::loadFromDiskWithKey(key);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name(), QStringLiteral("王医生"));
    EXPECT_EQ(loaded->avatarURL(), avatar);
    ui::Preferences::standard().removeObjectForKey(key);
}

}  // namespace
