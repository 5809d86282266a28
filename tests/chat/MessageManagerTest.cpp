// The consultation manager against the embedded realtime engine: the patient
// signed in at the backend and talking through the manager, "doctor001" (and
// other doctors) as plain realtime clients on the same service folder.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "chat/ChatServiceSetup.h"
#include "chat/VARQMessageManager.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "realtime/DeliveryLog.h"
#include "realtime/Store.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/ServiceRecordWriter.h"
#include "support/TempDataFolder.h"
#include "records/RecordAccessRules.h"
#include "support/Wait.h"

// A namespace of its own: in a combined unit its helpers must not meet the chat fixture's.
namespace messagemanagertest {
namespace {

using mirvale::VARQMessageManager;
using realtime::ConversationPtr;
using realtime::Error;
using realtime::Message;

const QString kPatient = QStringLiteral("13800000001");
const QString kOtherPatient = QStringLiteral("13800000002");
const QString kDoctor = QStringLiteral("doctor001");
const QString kPassword = QStringLiteral("secret1");

QString u(const char* s) { return QString::fromUtf8(s); }

using testsupport::waitUntil;

// Remembers what the manager told it.
class RecordingDelegate : public mirvale::VARQMessageManagerDelegate {
public:
    QStringList texts;
    QStringList conversationIds;
    void didReciveMessage(const Message& message, const ConversationPtr& conversation) override {
        texts << message.text();
        conversationIds << conversation->conversationId();
    }
};

class MessageManagerTest : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        const QString appId = QString::fromUtf8(mirvale::kDefaultApplicationId);
        const QString key = QString::fromUtf8(mirvale::kDefaultClientKey);
        ASSERT_FALSE(mirvale::ServiceFolderSetup::initialiseFolderIfNeeded(dataDir(), appId, key));
        {
            backend::Error error;
            auto engine = backend::ServiceEngine::open(dataDir(), {{}, /*fastPasswordHashing=*/true}, &error);
            ASSERT_TRUE(engine);
            mirvale::ServiceRecordWriter records(*engine);
            for (const QString& name : {kPatient, kOtherPatient})
                ASSERT_FALSE(records.createUser(name, kPassword, name));
        }
        mirvale::RecordAccessRules::install();
        ASSERT_FALSE(backend::Client::setApplicationId(appId, key, dataDir(), deviceDir()));

        // As the app configures it: only the signed-in user may open.
        realtime::ClientConfiguration own;
        own.dataDir = dataDir();
        own.identityCheck = realtime::ClientConfiguration::signedInUserOnly(&VARQMessageManager::signedInUserName);
        own.deviceDir = deviceDir();
        own.appAcknowledgesDeliveries = true;
        own_ = own;
        patientClient_ = std::make_unique<realtime::Client>(own);
        previousClient_ = manager()->client();
        manager()->setClient(patientClient_.get());
    }

    void TearDown() override {
        manager()->closeClient();
        manager()->setClient(previousClient_);
        doctors_.clear();
        patientClient_.reset();
        service_.reset();
        TempDataFolder::TearDown();
    }

    static VARQMessageManager* manager() { return VARQMessageManager::sharedManager(); }

    // The app stopped and started again on the same device: the manager gets
    // a new client, and what the old one still had to answer is never answered.
    void restartPatientClient() {
        patientClient_.reset();
        patientClient_ = std::make_unique<realtime::Client>(own_);
        manager()->setClient(patientClient_.get());
    }
    realtime::Client* patientClient() { return patientClient_.get(); }

    static void signIn(const QString& name) {
        std::optional<bool> done;
        backend::Client::defaultClient()->logInWithUsername(
            name, kPassword, [&](const backend::ObjectPtr& user, const backend::Error&) { done = bool(user); });
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
        ASSERT_TRUE(*done);
    }

    static Error openManager(const QString& name) {
        std::optional<Error> result;
        manager()->openClientWithUserName(name, [&](bool, const Error& e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Error::make(-1, "no answer"));
    }

    // A doctor's side: any client id may open.
    realtime::Client* openDoctor(const QString& id = QStringLiteral("doctor001")) {
        realtime::ClientConfiguration c;
        c.dataDir = dataDir();
        c.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
        doctors_.push_back(std::make_unique<realtime::Client>(c));
        realtime::Client* client = doctors_.back().get();
        std::optional<Error> result;
        client->open(id, false, [&](bool, const Error& e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(result.value_or(Error::make(-1, "no answer")).isError());
        return client;
    }

    static QJsonObject creationAttributes(const char* department = "内科") {
        return {{"department", u(department)},
                {"myQuestion", u("头痛三天")},
                {"lastMessageTime", 0},
                {"lastMessageContent", QString()},
                {"status", u("待处理")}};
    }

    static ConversationPtr createConsultation(const QJsonObject& attributes = creationAttributes()) {
        std::optional<std::pair<ConversationPtr, Error>> result;
        manager()->openConversationWithName(u("咨询"), attributes, [&](ConversationPtr c, const Error& e) {
            result.emplace(c, e);
        });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(result && result->second.isError());
        return result ? result->first : nullptr;
    }

    static ConversationPtr createWith(realtime::Client* client, const QString& name, const QStringList& members,
                                      const QJsonObject& attributes) {
        std::optional<ConversationPtr> result;
        client->createConversation(name, members, attributes, {}, [&](ConversationPtr c, const Error&) { result = c; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(nullptr);
    }

    // The attributes as stored, read through `client` (whose worker runs
    // every earlier command of that client first).
    static QJsonObject stored(realtime::Client* client, const QString& conversationId) {
        std::optional<QJsonObject> result;
        client->fetchConversation(conversationId, [&](ConversationPtr c, const Error&) {
            result = c ? c->attributes() : QJsonObject{{"fetch", "failed"}};
        });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(QJsonObject{});
    }

    static std::pair<QList<ConversationPtr>, Error> query(bool newReplies) {
        std::optional<std::pair<QList<ConversationPtr>, Error>> result;
        auto done = [&](QList<ConversationPtr> list, const Error& e) { result.emplace(list, e); };
        if (newReplies)
            manager()->queryNewReplyConversationWithCallBack(done);
        else
            manager()->queryConversationWithCallBack(done);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<QList<ConversationPtr>, Error>{});
    }

    static Message send(realtime::Client* doctor, const QString& conversationId, const Message& message) {
        std::optional<Message> sent;
        doctor->fetchConversation(conversationId, [&](ConversationPtr c, const Error&) {
            c->sendMessage(message, [&](bool, const Error&, const Message& m) { sent = m; });
        });
        EXPECT_TRUE(waitUntil([&] { return sent.has_value(); }));
        return sent.value_or(Message{});
    }

    // The service's side, used synchronously: what it stores is stored when
    // the call returns, whatever the app's threads are doing meanwhile.
    realtime::Store& service() {
        if (!service_) {
            Error error;
            service_ = realtime::Store::open(dataDir(), &error);
            EXPECT_TRUE(service_) << error.localizedDescription.toStdString();
        }
        return *service_;
    }

    Message storeReply(const QString& conversationId, const char* text) {
        Message reply = Message::textMessage(u(text));
        const Error error = service().sendMessage(conversationId, kDoctor, 0, &reply);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
        return reply;
    }

    Message latestMessage(const QString& conversationId) {
        QList<Message> latest;
        service().queryMessages(conversationId, kPatient, {}, QString(), 0, 1, &latest);
        return latest.isEmpty() ? Message{} : latest.first();
    }
    QString latestText(const QString& conversationId) { return latestMessage(conversationId).text(); }

    // What a post on the user's other device leaves, stored at once: its
    // message (from a session of that device), then the attributes its
    // manager records. The app hears nothing in between.
    Message postFromTheOtherDevice(const QString& conversationId, const char* text) {
        Message own = Message::textMessage(u(text));
        Error error = service().sendMessage(conversationId, kPatient, 0, &own);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
        const QJsonObject update{{"status", u("待处理")},
                                 {"lastMessageContent", own.text()},
                                 {"lastMessageTime", double(QDateTime::currentMSecsSinceEpoch())}};
        realtime::ConversationData updated;
        error = service().updateAttributes(conversationId, kPatient, update, &updated);
        EXPECT_FALSE(error.isError()) << error.localizedDescription.toStdString();
        return own;
    }

    // The manager on a client configured as the app's own start configures
    // it, instead of as this fixture does.
    void useTheAppsConfiguration() {
        mirvale::AppSettings::setCurrent(mirvale::AppSettings::forFolders(dataDir(), deviceDir()));
        mirvale::ChatServiceSetup::sharedInstance().setUpAtLaunch();
        own_ = realtime::Client::defaultConfiguration();
        restartPatientClient();
    }

    // The service refuses to change the attributes of the conversations
    // listed (a fault of its storage), until allowed again.
    void refuseAttributeUpdates(const QString& conversationId) {
        SQLite::Database database(realtime::Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        database.setBusyTimeout(testsupport::kProcessBoundMs);
        database.exec("CREATE TABLE IF NOT EXISTS test_refused(id TEXT PRIMARY KEY)");
        database.exec("CREATE TRIGGER IF NOT EXISTS test_refuse_attributes BEFORE UPDATE OF attributes "
                      "ON rt_conversations WHEN OLD.id IN (SELECT id FROM test_refused) "
                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
        SQLite::Statement refuse(database, "INSERT OR IGNORE INTO test_refused(id) VALUES (?)");
        refuse.bind(1, conversationId.toStdString());
        refuse.exec();
    }
    void allowAttributeUpdates() {
        SQLite::Database database(realtime::Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        database.setBusyTimeout(testsupport::kProcessBoundMs);
        database.exec("DROP TRIGGER IF EXISTS test_refuse_attributes");
        database.exec("DROP TABLE IF EXISTS test_refused");
    }

    // The service answers the conversation as missing to the patient (a fault
    // of its storage: the patient's membership is out of its sight), until
    // shown again.
    void hideFromThePatient(const QString& conversationId) { movePatientsMembership(conversationId, kPatient, kHidden); }
    void showToThePatient(const QString& conversationId) { movePatientsMembership(conversationId, kHidden, kPatient); }
    void movePatientsMembership(const QString& conversationId, const QString& from, const QString& to) {
        SQLite::Database database(realtime::Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        database.setBusyTimeout(testsupport::kProcessBoundMs);
        SQLite::Statement move(database,
                               "UPDATE rt_members SET client_id = ? WHERE conversation_id = ? AND client_id = ?");
        move.bind(1, to.toStdString());
        move.bind(2, conversationId.toStdString());
        move.bind(3, from.toStdString());
        ASSERT_EQ(move.exec(), 1);
    }
    static inline const QString kHidden = QStringLiteral("hidden-member");

    // The service's folder goes away and comes back: the manager's client
    // pauses, then resumes.
    void pauseAndResumeTheService() {
        const QString database = realtime::Store::databasePath(dataDir());
        const QString away = database + QStringLiteral(".away");
        QSignalSpy resumed(patientClient(), &realtime::Client::imClientResumed);
        ASSERT_TRUE(QFile::rename(database, away));
        // Whatever fails below, the service comes back for the cases after.
        struct PutBack {
            QString from, to;
            ~PutBack() {
                if (QFile::exists(from)) QFile::rename(from, to);
            }
        } putBack{away, database};
        ASSERT_TRUE(waitUntil([&] { return patientClient()->status() == realtime::ClientStatus::Paused; }));
        ASSERT_TRUE(QFile::rename(away, database));
        ASSERT_TRUE(waitUntil([&] { return !resumed.isEmpty(); }));
    }

    // Whether the device's log has the message as taken, asked after every
    // acknowledgement the client was given so far (the client's thread runs
    // its work in turn).
    bool isTaken(const QString& messageId) {
        auto answer = std::make_shared<std::optional<std::optional<QSet<QString>>>>();
        patientClient()->findTaken({messageId}, [answer](std::optional<QSet<QString>> taken) { *answer = taken; });
        EXPECT_TRUE(waitUntil([&] { return answer->has_value(); }));
        return answer->has_value() && answer->value() && answer->value()->contains(messageId);
    }

    // The manager hears of a reply only when a case hands it, as late as
    // that case needs (a delivery held up, one handed again after a crash).
    void handOnlyWhatTheTestHands() {
        QObject::disconnect(patientClient(), &realtime::Client::didReceiveTypedMessage, manager(), nullptr);
    }

    // The attributes once the manager has settled what it was handed: its
    // read of the conversation goes before the first read here, and the
    // update it then asks for (the client runs its commands in turn) before
    // the second.
    QJsonObject settled(const QString& conversationId) {
        stored(patientClient(), conversationId);
        return stored(patientClient(), conversationId);
    }

    // Waits until the device's log has the messages as taken.
    void waitUntilTaken(const QStringList& messageIds) {
        // Asked again until so; an answer that comes late finds its own copy.
        ASSERT_TRUE(waitUntil([&] {
            auto answer = std::make_shared<std::optional<QSet<QString>>>();
            auto answered = std::make_shared<bool>(false);
            patientClient()->findTaken(messageIds, [answer, answered](std::optional<QSet<QString>> taken) {
                *answer = taken;
                *answered = true;
            });
            return waitUntil([&] { return *answered; }) && *answer && (*answer)->size() == messageIds.size();
        }));
    }

    // Waits until the clock has passed the current millisecond: what is
    // stored next carries a later time.
    static void nextMillisecond() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ASSERT_TRUE(waitUntil([now] { return QDateTime::currentMSecsSinceEpoch() > now; }));
    }

    static QString lastText(const QSignalSpy& handed) {
        return handed.isEmpty() ? QString() : handed.last().at(1).value<Message>().text();
    }

    // Waits until the manager's client has been handed `count` typed messages.
    void waitForDeliveries(QSignalSpy& spy, int count) {
        ASSERT_TRUE(waitUntil([&] { return spy.count() >= count; })) << "delivered " << spy.count();
    }

    QString imageFile() {
        const QString path = QDir(rootDir()).filePath("photo.png");
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    std::vector<std::unique_ptr<realtime::Client>> doctors_;

private:
    realtime::ClientConfiguration own_;
    std::unique_ptr<realtime::Store> service_;
    std::unique_ptr<realtime::Client> patientClient_;
    realtime::Client* previousClient_ = nullptr;
};

std::string json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(); }

QStringList idsOf(const QList<ConversationPtr>& list) {
    QStringList ids;
    for (const ConversationPtr& c : list) ids << c->conversationId();
    return ids;
}

TEST_F(MessageManagerTest, CreatesTheConsultationWithThePatientAndTheConsultant) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name(), u("咨询"));
    EXPECT_EQ(c->members(), (QStringList{kPatient, kDoctor}));
    EXPECT_EQ(c->attributes(), creationAttributes());
    EXPECT_FALSE(c->isUnique());
}

// What one own message leaves in the attributes, by kind.
struct PostCase {
    const char* name;
    std::function<Message(const QString& imagePath)> make;
    std::optional<QString> content;  // nothing: the key is gone
};

class PostKinds : public MessageManagerTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(PostKinds, RecordPendingStatusContentAndTheTimeOfPosting) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);

    const double before = double(QDateTime::currentMSecsSinceEpoch());
    int calls = 0;
    std::optional<Error> answer;
    manager()->postMessage(GetParam().make(imageFile()), [&](bool ok, const Error& e) {
        ++calls;
        answer = ok ? Error::none() : e;
    }, c);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    const double after = double(QDateTime::currentMSecsSinceEpoch()) + 1;
    EXPECT_FALSE(answer->isError()) << answer->localizedDescription.toStdString();

    const QJsonObject a = stored(openDoctor(), c->conversationId());
    EXPECT_EQ(a.value("status").toString(), u("待处理"));
    if (GetParam().content)
        EXPECT_EQ(a.value("lastMessageContent").toString(), *GetParam().content);
    else
        EXPECT_FALSE(a.contains("lastMessageContent"));
    const QJsonValue time = a.value("lastMessageTime");
    ASSERT_TRUE(time.isDouble());
    EXPECT_GE(time.toDouble(), before);
    EXPECT_LE(time.toDouble(), after);
    // What the patient chose at creation stays.
    EXPECT_EQ(a.value("department").toString(), u("内科"));
    EXPECT_EQ(a.value("myQuestion").toString(), u("头痛三天"));
    // A second answer would come before the client's answer to a later command.
    stored(patientClient(), c->conversationId());
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Consultation, PostKinds,
    ::testing::Values(
        PostCase{"Text", [](const QString&) { return Message::textMessage(u("请问要吃什么药")); },
                 u("请问要吃什么药")},
        PostCase{"Image", [](const QString& path) { return Message::imageMessage(QString(), path); },
                 u("[图像]")},
        PostCase{"OtherKind",
                 [](const QString&) { return Message::typedMessage(-5, {{"_lctext", "位置"}}); },
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageManagerTest, PostingWithoutACallbackStillRecordsTheMessage) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);
    manager()->postMessage(Message::textMessage(u("补充一句")), {}, c);
    realtime::Client* doctor = openDoctor();
    ASSERT_TRUE(waitUntil([&] {
        return stored(doctor, c->conversationId()).value("lastMessageContent").toString() == u("补充一句");
    }));
}

TEST_F(MessageManagerTest, AFailedSendReportsFailureOnceAndLeavesTheAttributes) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    // A consultation of another patient: the service refuses our message.
    realtime::Client* doctor = openDoctor();
    const ConversationPtr theirs =
        createWith(doctor, u("咨询"), {kOtherPatient, kDoctor}, creationAttributes("外科"));
    ASSERT_TRUE(theirs);
    // Not ours to fetch; posting by its id is refused as if it did not exist.
    std::optional<Error> fetchError;
    patientClient()->fetchConversation(theirs->conversationId(),
                                       [&](ConversationPtr, const Error& e) { fetchError = e; });
    ASSERT_TRUE(waitUntil([&] { return fetchError.has_value(); }));
    EXPECT_EQ(fetchError->code, realtime::kErrorConversationInvalid);
    realtime::ConversationData known;
    known.conversationId = theirs->conversationId();
    const auto seen = std::make_optional(std::make_shared<realtime::Conversation>(patientClient(), known));

    int calls = 0;
    std::optional<std::pair<bool, Error>> answer;
    manager()->postMessage(Message::textMessage(u("插话")), [&](bool ok, const Error& e) {
        ++calls;
        answer.emplace(ok, e);
    }, *seen);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second.code, realtime::kErrorConversationInvalid);
    // A second answer would come before the client's answer to a later command.
    stored(patientClient(), theirs->conversationId());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stored(doctor, theirs->conversationId()), creationAttributes("外科"));
}

// Who hears of a reply besides the attributes.
enum class Listener { Delegate, None, DestroyedDelegate };

class ReceivedReplies : public MessageManagerTest, public ::testing::WithParamInterface<Listener> {};

TEST_P(ReceivedReplies, MarkTheConsultationAsAnsweredAtTheReplysSendTime) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);

    RecordingDelegate kept;
    auto destroyed = std::make_unique<RecordingDelegate>();
    if (GetParam() == Listener::Delegate) manager()->setDelegate(&kept);
    if (GetParam() == Listener::DestroyedDelegate) {
        manager()->setDelegate(destroyed.get());
        destroyed.reset();
        EXPECT_EQ(manager()->delegate(), nullptr);
    }

    QSignalSpy delivered(patientClient(), &realtime::Client::didReceiveTypedMessage);
    realtime::Client* doctor = openDoctor();
    const Message reply = send(doctor, c->conversationId(), Message::textMessage(u("多喝水")));
    ASSERT_GT(reply.sendTimestamp(), 0);
    waitForDeliveries(delivered, 1);

    const QJsonObject a = settled(c->conversationId());
    EXPECT_EQ(a.value("status").toString(), u("有新答复"));
    EXPECT_EQ(a.value("lastMessageContent").toString(), u("多喝水"));
    EXPECT_EQ(a.value("lastMessageTime").toInteger(), reply.sendTimestamp());
    EXPECT_EQ(a.value("department").toString(), u("内科"));
    EXPECT_EQ(a.value("myQuestion").toString(), u("头痛三天"));
    if (GetParam() == Listener::Delegate) {
        EXPECT_EQ(kept.texts, QStringList{u("多喝水")});
        EXPECT_EQ(kept.conversationIds, QStringList{c->conversationId()});
    }
    manager()->setDelegate(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Consultation, ReceivedReplies,
                         ::testing::Values(Listener::Delegate, Listener::None, Listener::DestroyedDelegate),
                         [](const auto& info) {
                             switch (info.param) {
                             case Listener::Delegate: return std::string("ToldToTheDelegate");
                             case Listener::None: return std::string("WithoutADelegate");
                             default: return std::string("DelegateGone");
                             }
                         });

// A reply handed again (after a crash of the app) or followed by another
// message in the conversation changes none of its attributes: a consultation
// read since stays read. One that no message follows is a new reply.
TEST_F(MessageManagerTest, OnlyAReplyNoMessageFollowsChangesTheStatus) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    handOnlyWhatTheTestHands();
    enum class Recorded { Nothing, FirstReply, SecondReply, OwnMessage };
    struct Case {
        const char* what;
        Recorded recorded;
        const char* recordedStatus;
        bool ownMessageLast;
        int handed;  // 0: the first reply, 1: the second, 2: the own message
        bool changes;
    } cases[] = {
        {"the same reply again, read since", Recorded::SecondReply, "已阅读", false, 1, false},
        {"an older reply again", Recorded::SecondReply, "有新答复", false, 0, false},
        {"a reply again after an own message", Recorded::OwnMessage, "待处理", true, 1, false},
        {"a newer reply", Recorded::FirstReply, "已阅读", false, 1, true},
        {"a first reply", Recorded::Nothing, "待处理", false, 1, true},
        // As another of the user's devices is handed what this one sent.
        {"the user's own message", Recorded::OwnMessage, "待处理", true, 2, false},
    };
    RecordingDelegate delegate;
    manager()->setDelegate(&delegate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversationPtr consultation = createConsultation();
        ASSERT_TRUE(consultation);
        const QString id = consultation->conversationId();
        const Message replies[] = {storeReply(id, "第一条"), storeReply(id, "第二条")};
        QJsonObject recorded = creationAttributes();
        recorded.insert("status", u(c.recordedStatus));
        if (c.recorded == Recorded::FirstReply || c.recorded == Recorded::SecondReply) {
            const Message& reply = replies[c.recorded == Recorded::FirstReply ? 0 : 1];
            recorded.insert("lastMessageTime", reply.sendTimestamp());
            recorded.insert("lastMessageContent", reply.text());
        }
        std::optional<bool> written;
        if (c.ownMessageLast) {
            manager()->postMessage(Message::textMessage(u("我的话")), [&](bool ok, const Error&) { written = ok; },
                                   consultation);
        } else {
            manager()->updateConversation(consultation, recorded, [&](bool ok, const Error&) { written = ok; });
        }
        ASSERT_TRUE(waitUntil([&] { return written.has_value(); }));
        ASSERT_TRUE(*written);
        const QJsonObject before = stored(patientClient(), id);

        const Message own = c.ownMessageLast ? latestMessage(id) : Message{};
        const Message& handed = c.handed == 2 ? own : replies[c.handed];
        manager()->didReceiveTypedMessage(consultation, handed);
        const QJsonObject now = settled(id);
        if (c.changes) {
            EXPECT_EQ(now.value("status").toString(), u("有新答复"));
            EXPECT_EQ(now.value("lastMessageContent").toString(), handed.text());
            EXPECT_EQ(now.value("lastMessageTime").toInteger(), handed.sendTimestamp());
            EXPECT_EQ(now.value("department").toString(), u("内科"));
            EXPECT_EQ(now.value("myQuestion").toString(), u("头痛三天"));
        } else {
            EXPECT_EQ(json(now), json(before));
        }
        // The detail tells the bubbles it shows apart by their ids.
        EXPECT_EQ(delegate.conversationIds.last(), id);
        EXPECT_EQ(delegate.texts.last(), handed.text());
    }
    manager()->setDelegate(nullptr);
}

// Every device of the user is handed what the user sent from its others (a
// new phone catching up, a second window): there the user's own message is
// no reply, caught up at the start or arriving while both run, and the
// consultation stays as the device that sent it recorded it; a reply after
// it is recorded as ever.
TEST_F(MessageManagerTest, TheUsersOwnMessageFromAnotherDeviceIsNoReply) {
    signIn(kPatient);
    const struct {
        const char* what;
        bool caughtUpAtStart;
    } cases[] = {
        {"caught up at the start", true},
        {"arriving while both run", false},
    };
    realtime::Client* doctor = openDoctor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(openManager(kPatient).isError());
        RecordingDelegate delegate;
        manager()->setDelegate(&delegate);
        const ConversationPtr consultation = createConsultation();
        ASSERT_TRUE(consultation);
        const QString id = consultation->conversationId();
        QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
        if (c.caughtUpAtStart) {
            manager()->closeClient();
            ASSERT_TRUE(waitUntil([&] { return patientClient()->status() == realtime::ClientStatus::Closed; }));
            manager()->setDelegate(&delegate);
        }
        const Message own = postFromTheOtherDevice(id, "还是头痛");
        const QJsonObject recorded = stored(doctor, id);
        if (c.caughtUpAtStart) {
            ASSERT_FALSE(openManager(kPatient).isError());
        }
        waitForDeliveries(handed, 1);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(handed.at(0).at(1).value<Message>().messageId(), own.messageId());
        EXPECT_EQ(json(settled(id)), json(recorded));
        EXPECT_EQ(recorded.value("status").toString(), u("待处理"));
        EXPECT_FALSE(idsOf(query(true).first).contains(id));

        const Message reply = send(doctor, id, Message::textMessage(u("多喝水")));
        waitForDeliveries(handed, 2);
        const QJsonObject answered = settled(id);
        EXPECT_EQ(answered.value("status").toString(), u("有新答复"));
        EXPECT_EQ(answered.value("lastMessageContent").toString(), u("多喝水"));
        EXPECT_EQ(answered.value("lastMessageTime").toInteger(), reply.sendTimestamp());
        EXPECT_TRUE(idsOf(query(true).first).contains(id));
        // The detail shows both, the own message as the user's.
        EXPECT_EQ(delegate.texts, (QStringList{u("还是头痛"), u("多喝水")}));
        manager()->setDelegate(nullptr);
    }
}

// Whether a reply is newer than an own message is the service's order of
// the two, not the device's clock: the time an own message records is read
// when the send's answer comes, so a reply the service stored in between
// carries an earlier time and still came after it, and a clock that is off
// moves that time anywhere.
TEST_F(MessageManagerTest, AReplyAfterAnOwnMessageIsNewWhateverTheDevicesClockRecorded) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    handOnlyWhatTheTestHands();
    enum class Sent { BeforeTheOwnMessage, DuringItsCompletion, AfterItsCompletion };
    struct Case {
        const char* what;
        Sent sent;
        // Added to the time the own message recorded, as a clock that is off would.
        double clockOff;
        bool isNew;
    } cases[] = {
        {"before the own message", Sent::BeforeTheOwnMessage, 0, false},
        {"before it, the device's clock a minute behind", Sent::BeforeTheOwnMessage, -60000, false},
        {"between its send and its completion", Sent::DuringItsCompletion, 0, true},
        {"after its completion", Sent::AfterItsCompletion, 0, true},
        {"after it, the device's clock a minute ahead", Sent::AfterItsCompletion, 60000, true},
    };
    RecordingDelegate delegate;
    manager()->setDelegate(&delegate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversationPtr consultation = createConsultation();
        ASSERT_TRUE(consultation);
        const QString id = consultation->conversationId();
        Message reply;
        if (c.sent == Sent::BeforeTheOwnMessage) reply = storeReply(id, "多喝水");

        std::optional<bool> posted;
        manager()->postMessage(Message::textMessage(u("还是头痛")), [&](bool ok, const Error&) { posted = ok; },
                               consultation);
        if (c.sent == Sent::DuringItsCompletion) {
            // The app hears nothing meanwhile: no event is handled until the
            // reply is stored and the device's clock has passed its time.
            const QDeadlineTimer deadline(testsupport::kProcessBoundMs);
            while (latestText(id) != u("还是头痛")) {
                ASSERT_FALSE(deadline.hasExpired()) << "the own message was never stored";
                QThread::yieldCurrentThread();
            }
            reply = storeReply(id, "多喝水");
            while (QDateTime::currentMSecsSinceEpoch() <= reply.sendTimestamp()) QThread::yieldCurrentThread();
        }
        ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }));
        ASSERT_TRUE(*posted);
        QJsonObject own = stored(patientClient(), id);
        if (c.clockOff != 0) {
            std::optional<bool> moved;
            manager()->updateConversation(
                consultation, {{"lastMessageTime", own.value("lastMessageTime").toDouble() + c.clockOff}},
                [&](bool ok, const Error&) { moved = ok; });
            ASSERT_TRUE(waitUntil([&] { return moved.has_value(); }));
            ASSERT_TRUE(*moved);
            own = stored(patientClient(), id);
        }
        if (c.sent == Sent::AfterItsCompletion) {
            const qint64 recorded = qint64(own.value("lastMessageTime").toDouble() - c.clockOff);
            while (QDateTime::currentMSecsSinceEpoch() <= recorded) QThread::yieldCurrentThread();
            reply = storeReply(id, "多喝水");
        }
        if (c.sent == Sent::DuringItsCompletion) {
            ASSERT_GT(own.value("lastMessageTime").toDouble(), double(reply.sendTimestamp()));
        }

        // Handed once the own message is recorded (a delivery held up, or
        // one handed again after a crash).
        manager()->didReceiveTypedMessage(consultation, reply);
        const QJsonObject now = settled(id);
        if (c.isNew) {
            EXPECT_EQ(now.value("status").toString(), u("有新答复"));
            EXPECT_EQ(now.value("lastMessageContent").toString(), u("多喝水"));
            EXPECT_EQ(now.value("lastMessageTime").toInteger(), reply.sendTimestamp());
            EXPECT_EQ(now.value("department").toString(), u("内科"));
            EXPECT_EQ(now.value("myQuestion").toString(), u("头痛三天"));
        } else {
            EXPECT_EQ(json(now), json(own));
        }
        EXPECT_EQ(delegate.texts.last(), u("多喝水"));
    }
    manager()->setDelegate(nullptr);
}

// Two replies the service stored in one millisecond: each is recorded when it
// comes, in the service's order, also when the second comes to a manager
// started again that remembers nothing of the first; either handed again
// changes nothing, and a consultation read since stays read.
TEST_F(MessageManagerTest, ASecondReplyOfTheSameMillisecondIsRecorded) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    handOnlyWhatTheTestHands();
    const ConversationPtr consultation = createConsultation();
    ASSERT_TRUE(consultation);
    const QString id = consultation->conversationId();
    const Message first = storeReply(id, "第一条");
    const qint64 t = first.sendTimestamp();
    Message second;
    // Stored in the millisecond of the first (the service orders the two as
    // it stored them).
    const auto storeTheSecond = [&] {
        second = storeReply(id, "第二条");
        SQLite::Database database(realtime::Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        database.setBusyTimeout(testsupport::kProcessBoundMs);
        SQLite::Statement sameTime(database, "UPDATE rt_messages SET sent_at = ? WHERE id = ?");
        sameTime.bind(1, static_cast<int64_t>(t));
        sameTime.bind(2, second.messageId().toStdString());
        ASSERT_EQ(sameTime.exec(), 1);
        second.setStored(second.messageId(), id, kDoctor, t, second.sequence());
    };

    enum class Step { Hand, StoreTheSecond, Restart, Read };
    const struct {
        const char* what;
        Step step;
        const Message* handed;
        const char* status;
        const char* text;
    } steps[] = {
        {"the first", Step::Hand, &first, "有新答复", "第一条"},
        {"the second stored", Step::StoreTheSecond, nullptr, "有新答复", "第一条"},
        {"a restart", Step::Restart, nullptr, "有新答复", "第一条"},
        {"the second", Step::Hand, &second, "有新答复", "第二条"},
        {"the first again", Step::Hand, &first, "有新答复", "第二条"},
        {"read", Step::Read, nullptr, "已阅读", "第二条"},
        {"a restart", Step::Restart, nullptr, "已阅读", "第二条"},
        {"the second again", Step::Hand, &second, "已阅读", "第二条"},
        {"the first again", Step::Hand, &first, "已阅读", "第二条"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        switch (step.step) {
        case Step::Hand:
            manager()->didReceiveTypedMessage(consultation, *step.handed);
            break;
        case Step::StoreTheSecond:
            storeTheSecond();
            ASSERT_FALSE(HasFatalFailure());
            break;
        case Step::Restart:
            manager()->closeClient();
            ASSERT_FALSE(openManager(kPatient).isError());
            handOnlyWhatTheTestHands();
            break;
        case Step::Read: {
            QJsonObject read = stored(patientClient(), id);
            read.insert("status", u("已阅读"));
            std::optional<bool> done;
            manager()->updateConversation(consultation, read, [&](bool ok, const Error&) { done = ok; });
            ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
            ASSERT_TRUE(*done);
            break;
        }
        }
        const QJsonObject now = settled(id);
        EXPECT_EQ(now.value("status").toString(), u(step.status));
        EXPECT_EQ(now.value("lastMessageContent").toString(), u(step.text));
        EXPECT_EQ(now.value("lastMessageTime").toInteger(), t);
    }
}

// What the manager keeps of a reply is its record: a reply the app was
// handed and had not recorded when it stopped is handed again at the next
// start on the device, and recorded then.
TEST_F(MessageManagerTest, AReplyTheAppStoppedBeforeRecordingIsHandedAgainAndRecorded) {
    signIn(kPatient);
    const QString hold = QStringLiteral("hold-the-client");
    std::atomic_bool held = false;
    std::atomic_bool released = false;
    struct FaultReset {
        ~FaultReset() { realtime::DeliveryLog::setRememberFault(nullptr); }
    } faultReset;
    // Whatever fails below, the client's thread is let go before the fault is reset.
    struct Release {
        std::atomic_bool& released;
        ~Release() { released = true; }
    } release{released};
    // Looking `hold` up in the device's log keeps the client's thread until released.
    realtime::DeliveryLog::setRememberFault([&](const realtime::DeliveryLog::Key&, const QString& messageId) {
        if (messageId != hold) return false;
        held = true;
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    });
    // Told of a delivery before the manager (which listens from its open on):
    // the client's next command, before the manager's read of the
    // conversation, holds its thread.
    QObject::connect(patientClient(), &realtime::Client::didReceiveTypedMessage, patientClient(),
                     [client = patientClient(), hold] { client->findTaken({hold}, {}); });
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);
    realtime::Client* doctor = openDoctor();
    send(doctor, c->conversationId(), Message::textMessage(u("多喝水")));
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    EXPECT_EQ(stored(doctor, c->conversationId()).value("status").toString(), u("待处理"));

    released = true;
    restartPatientClient();
    ASSERT_FALSE(openManager(kPatient).isError());
    ASSERT_TRUE(waitUntil([&] {
        return stored(doctor, c->conversationId()).value("status").toString() == u("有新答复");
    }));
    EXPECT_EQ(stored(doctor, c->conversationId()).value("lastMessageContent").toString(), u("多喝水"));
}

// The app's own configuration has the client wait for the manager to say
// that a delivery is taken: one recorded is not handed again at the next
// start on the device.
TEST_F(MessageManagerTest, ARecordedReplyIsNotHandedAgainAtTheNextStart) {
    useTheAppsConfiguration();
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);
    const QString id = c->conversationId();
    QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
    realtime::Client* doctor = openDoctor();
    send(doctor, id, Message::textMessage(u("多喝水")));
    waitForDeliveries(handed, 1);
    ASSERT_EQ(settled(id).value("status").toString(), u("有新答复"));

    restartPatientClient();
    QSignalSpy again(patientClient(), &realtime::Client::didReceiveTypedMessage);
    ASSERT_FALSE(openManager(kPatient).isError());
    // Handed after anything the start catches up with.
    send(doctor, id, Message::textMessage(u("早点休息")));
    ASSERT_TRUE(waitUntil([&] { return lastText(again) == u("早点休息"); }));
    EXPECT_EQ(again.count(), 1) << "first handed: " << again.first().at(1).value<Message>().text().toStdString();
}

// A reply whose record the service refused is not taken: the next start
// hands it again and records it then. What was handed after it in the same
// session is handed again too and changes nothing (a consultation read since
// stays read), and once recorded neither comes a third time.
TEST_F(MessageManagerTest, AReplyWhoseRecordFailedIsHandedAgainAtTheNextStart) {
    useTheAppsConfiguration();
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr refused = createConsultation();
    const ConversationPtr later = createConsultation();
    ASSERT_TRUE(refused && later);
    refuseAttributeUpdates(refused->conversationId());
    QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
    realtime::Client* doctor = openDoctor();
    const Message first = send(doctor, refused->conversationId(), Message::textMessage(u("多喝水")));
    const Message second = send(doctor, later->conversationId(), Message::textMessage(u("早点休息")));
    waitForDeliveries(handed, 2);
    ASSERT_EQ(settled(later->conversationId()).value("status").toString(), u("有新答复"));
    EXPECT_EQ(stored(patientClient(), refused->conversationId()).value("status").toString(), u("待处理"));
    std::optional<bool> read;
    manager()->updateConversation(later, {{"status", u("已阅读")}}, [&](bool ok, const Error&) { read = ok; });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    ASSERT_TRUE(*read);
    allowAttributeUpdates();

    restartPatientClient();
    QSignalSpy again(patientClient(), &realtime::Client::didReceiveTypedMessage);
    ASSERT_FALSE(openManager(kPatient).isError());
    ASSERT_TRUE(waitUntil([&] {
        return stored(doctor, refused->conversationId()).value("status").toString() == u("有新答复");
    }));
    EXPECT_EQ(stored(doctor, refused->conversationId()).value("lastMessageContent").toString(), u("多喝水"));
    // The other reply was taken at once: the held one alone comes again,
    // before a message sent now.
    const ConversationPtr group = createWith(doctor, u("内科交流群"), {kDoctor, kPatient}, {});
    ASSERT_TRUE(group);
    send(doctor, group->conversationId(), Message::textMessage(u("开会")));
    ASSERT_TRUE(waitUntil([&] { return lastText(again) == u("开会"); }));
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.first().at(1).value<Message>().messageId(), first.messageId());
    const QJsonObject stillRead = settled(later->conversationId());
    EXPECT_EQ(stillRead.value("status").toString(), u("已阅读"));
    EXPECT_EQ(stillRead.value("lastMessageContent").toString(), u("早点休息"));

    // Both taken now: the start after hands only what is new.
    waitUntilTaken({first.messageId(), second.messageId()});
    restartPatientClient();
    QSignalSpy third(patientClient(), &realtime::Client::didReceiveTypedMessage);
    ASSERT_FALSE(openManager(kPatient).isError());
    send(doctor, later->conversationId(), Message::textMessage(u("按时吃药")));
    ASSERT_TRUE(waitUntil([&] { return lastText(third) == u("按时吃药"); }));
    EXPECT_EQ(third.count(), 1) << "first handed: " << third.first().at(1).value<Message>().text().toStdString();
}

// While one consultation's record keeps failing (the service refuses its
// update for a long time), every other delivery (a doctor's groups: hundreds
// of messages) is taken as it comes, and what the client keeps meanwhile
// stays bounded: the reply held back and the position reached. A restart
// hands that reply alone again. Once the refusal lifts, the reply is
// recorded, the device's position moves on, and its log lets go of what the
// position passed at the next start.
TEST_F(MessageManagerTest, WhileARecordKeepsFailingWhatStaysUntakenIsBounded) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    realtime::Client* doctor = openDoctor();
    const ConversationPtr refused = createConsultation();
    const ConversationPtr group = createWith(doctor, u("内科交流群"), {kDoctor, kPatient}, {});
    ASSERT_TRUE(refused && group);
    const QString id = refused->conversationId();
    refuseAttributeUpdates(id);
    QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
    const Message reply = send(doctor, id, Message::textMessage(u("多喝水")));
    waitForDeliveries(handed, 1);
    ASSERT_FALSE(HasFatalFailure());
    settled(id);
    ASSERT_EQ(manager()->recordsAwaited(), 1);

    constexpr int kGroupMessages = 200;
    QStringList groupIds;
    for (int i = 0; i < kGroupMessages; ++i) groupIds << storeReply(group->conversationId(), "病例讨论").messageId();
    waitForDeliveries(handed, 1 + kGroupMessages);
    ASSERT_FALSE(HasFatalFailure());
    waitUntilTaken(groupIds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LE(patientClient()->untakenCount(), 2);
    EXPECT_FALSE(isTaken(reply.messageId()));
    EXPECT_EQ(manager()->recordsAwaited(), 1);

    restartPatientClient();
    QSignalSpy again(patientClient(), &realtime::Client::didReceiveTypedMessage);
    ASSERT_FALSE(openManager(kPatient).isError());
    // Handed after whatever the start hands again.
    const Message late = storeReply(group->conversationId(), "散会");
    ASSERT_TRUE(waitUntil([&] { return lastText(again) == u("散会"); }));
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.first().at(1).value<Message>().messageId(), reply.messageId());
    EXPECT_EQ(settled(id).value("status").toString(), u("待处理"));

    allowAttributeUpdates();
    const Message next = storeReply(group->conversationId(), "明天见");
    ASSERT_TRUE(waitUntil([&] { return stored(doctor, id).value("status").toString() == u("有新答复"); }));
    EXPECT_EQ(stored(doctor, id).value("lastMessageContent").toString(), u("多喝水"));
    waitUntilTaken({reply.messageId(), late.messageId(), next.messageId()});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return patientClient()->untakenCount() == 0; }));
    EXPECT_EQ(manager()->recordsAwaited(), 0);

    restartPatientClient();
    ASSERT_FALSE(openManager(kPatient).isError());
    Error error;
    const std::shared_ptr<realtime::DeliveryLog> log = realtime::DeliveryLog::open(deviceDir(), &error);
    ASSERT_TRUE(log) << error.localizedDescription.toStdString();
    realtime::DeliveryLog::Key key{QString(), kPatient, QString::fromUtf8(realtime::kDefaultClientTag)};
    ASSERT_FALSE(service().serviceId(&key.serviceId).isError());
    const QStringList kept = log->rememberedIds(key);
    for (const QString& passed : groupIds + QStringList{reply.messageId(), next.messageId()})
        EXPECT_FALSE(kept.contains(passed));
}

// A reply whose record failed, its read or its update, is tried again in the
// same session: at the next delivery, or when the client resumes after the
// service was away. Until then it is not taken (a crash hands it again);
// once recorded, the consultation shows the new reply and everything handed
// since it is taken.
TEST_F(MessageManagerTest, AReplyWhoseRecordFailedIsTriedAgainWithinTheSession) {
    enum class Fault { Read, Update };
    enum class Moment { NextDelivery, Resume };
    const struct {
        const char* what;
        Fault fault;
        Moment moment;
    } cases[] = {
        {"its read failed, tried at the next delivery", Fault::Read, Moment::NextDelivery},
        {"its read failed, tried at the resume", Fault::Read, Moment::Resume},
        {"its update failed, tried at the next delivery", Fault::Update, Moment::NextDelivery},
        {"its update failed, tried at the resume", Fault::Update, Moment::Resume},
    };
    signIn(kPatient);
    // Told of a delivery before the manager (which listens from its open on):
    // the conversation goes missing for the patient before the manager reads it.
    QString hideAtDelivery;
    QObject::connect(patientClient(), &realtime::Client::didReceiveTypedMessage, patientClient(),
                     [&](const ConversationPtr&, const Message& message) {
                         if (message.conversationId() != hideAtDelivery) return;
                         hideAtDelivery.clear();
                         hideFromThePatient(message.conversationId());
                     });
    ASSERT_FALSE(openManager(kPatient).isError());
    realtime::Client* doctor = openDoctor();
    QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversationPtr failing = createConsultation();
        const ConversationPtr other = createConsultation();
        ASSERT_TRUE(failing && other);
        const QString id = failing->conversationId();
        if (c.fault == Fault::Read)
            hideAtDelivery = id;
        else
            refuseAttributeUpdates(id);
        const int before = int(handed.count());
        const Message reply = send(doctor, id, Message::textMessage(u("多喝水")));
        waitForDeliveries(handed, before + 1);
        ASSERT_FALSE(HasFatalFailure());
        // The manager's read, and its update if any, go before these.
        settled(other->conversationId());
        EXPECT_EQ(stored(doctor, id).value("status").toString(), u("待处理"));
        EXPECT_FALSE(isTaken(reply.messageId()));
        EXPECT_EQ(manager()->recordsAwaited(), 1);
        if (c.fault == Fault::Read)
            showToThePatient(id);
        else
            allowAttributeUpdates();
        ASSERT_FALSE(HasFatalFailure());

        QStringList taken{reply.messageId()};
        if (c.moment == Moment::NextDelivery) {
            taken << send(doctor, other->conversationId(), Message::textMessage(u("早点休息"))).messageId();
        } else {
            pauseAndResumeTheService();
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_TRUE(waitUntil([&] { return stored(doctor, id).value("status").toString() == u("有新答复"); }));
        EXPECT_EQ(stored(doctor, id).value("lastMessageContent").toString(), u("多喝水"));
        EXPECT_TRUE(idsOf(query(true).first).contains(id));
        waitUntilTaken(taken);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(manager()->recordsAwaited(), 0);
    }
}

// While a record keeps failing, the manager holds back that reply alone: a
// later reply of its conversation stands for the earlier ones, and every
// other delivery (another consultation's, a group's message) is done at
// once. Once the record goes through, the latest reply shows and everything
// handed meanwhile is taken.
TEST_F(MessageManagerTest, WhileARecordKeepsFailingOnlyItsLatestReplyIsHeldBack) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    realtime::Client* doctor = openDoctor();
    const ConversationPtr refused = createConsultation();
    const ConversationPtr other = createConsultation();
    const ConversationPtr group = createWith(doctor, u("内科交流群"), {kDoctor, kPatient}, {});
    ASSERT_TRUE(refused && other && group);
    refuseAttributeUpdates(refused->conversationId());
    QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
    QStringList sent;
    for (const char* text : {"第一条", "第二条", "第三条"}) {
        for (const ConversationPtr& c : {refused, other, group})
            sent << send(doctor, c->conversationId(), Message::textMessage(u(text))).messageId();
    }
    waitForDeliveries(handed, int(sent.size()));
    ASSERT_FALSE(HasFatalFailure());
    settled(refused->conversationId());
    EXPECT_EQ(stored(doctor, refused->conversationId()).value("status").toString(), u("待处理"));
    EXPECT_EQ(manager()->recordsAwaited(), 1);

    allowAttributeUpdates();
    sent << send(doctor, group->conversationId(), Message::textMessage(u("散会"))).messageId();
    ASSERT_TRUE(waitUntil([&] {
        return stored(doctor, refused->conversationId()).value("status").toString() == u("有新答复");
    }));
    EXPECT_EQ(stored(doctor, refused->conversationId()).value("lastMessageContent").toString(), u("第三条"));
    waitUntilTaken(sent);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(manager()->recordsAwaited(), 0);
}

// A record that failed belongs to its session: the session that follows (a
// sign-out and another user's sign-in, or another user's sign-in that
// reopens the client) has its deliveries taken on their own and never tries
// it, and the reply is handed again at its user's next session, which
// records it.
TEST_F(MessageManagerTest, AFailedRecordIsLeftToItsUsersNextSession) {
    const struct {
        const char* what;
        bool signedOut;
    } cases[] = {
        {"signed out, then another user signs in", true},
        {"another user signs in", false},
    };
    realtime::Client* doctor = openDoctor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(kPatient);
        ASSERT_FALSE(openManager(kPatient).isError());
        QSignalSpy handed(patientClient(), &realtime::Client::didReceiveTypedMessage);
        const ConversationPtr refused = createConsultation();
        ASSERT_TRUE(refused);
        const QString id = refused->conversationId();
        refuseAttributeUpdates(id);
        send(doctor, id, Message::textMessage(u("多喝水")));
        waitForDeliveries(handed, 1);
        ASSERT_FALSE(HasFatalFailure());
        settled(id);
        ASSERT_EQ(manager()->recordsAwaited(), 1);

        if (c.signedOut) manager()->closeClient();
        backend::Client::defaultClient()->logOut();
        // A try of the record from now on would go through.
        allowAttributeUpdates();
        signIn(kOtherPatient);
        if (c.signedOut) {
            ASSERT_FALSE(openManager(kOtherPatient).isError());
        }
        // Otherwise this reopens the client for the other user.
        const ConversationPtr theirs = createConsultation();
        ASSERT_TRUE(theirs);
        ASSERT_EQ(patientClient()->clientId(), kOtherPatient);
        const Message reply = send(doctor, theirs->conversationId(), Message::textMessage(u("按时吃药")));
        waitForDeliveries(handed, 2);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(settled(theirs->conversationId()).value("status").toString(), u("有新答复"));
        waitUntilTaken({reply.messageId()});
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(manager()->recordsAwaited(), 0);
        EXPECT_EQ(stored(doctor, id).value("status").toString(), u("待处理"));

        backend::Client::defaultClient()->logOut();
        signIn(kPatient);
        ASSERT_FALSE(openManager(kPatient).isError());
        ASSERT_TRUE(waitUntil([&] { return stored(doctor, id).value("status").toString() == u("有新答复"); }));
        EXPECT_EQ(stored(doctor, id).value("lastMessageContent").toString(), u("多喝水"));
        manager()->closeClient();
        backend::Client::defaultClient()->logOut();
    }
}

TEST_F(MessageManagerTest, ConversationsThatAreNoConsultationKeepTheirAttributes) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    RecordingDelegate delegate;
    manager()->setDelegate(&delegate);
    realtime::Client* doctor = openDoctor();
    realtime::Client* colleague = openDoctor(QStringLiteral("doctor002"));
    const QJsonObject attributes{{"status", u("待处理")}, {"department", u("心内科")}};
    // A department group with the consultant in it, and a chat named like a
    // consultation without the consultant.
    const ConversationPtr group = createWith(doctor, u("心内科"), {kDoctor, kPatient}, attributes);
    const ConversationPtr oneToOne = createWith(colleague, u("咨询"), {QStringLiteral("doctor002"), kPatient}, attributes);
    ASSERT_TRUE(group && oneToOne);

    QSignalSpy delivered(patientClient(), &realtime::Client::didReceiveTypedMessage);
    send(doctor, group->conversationId(), Message::textMessage(u("大家好")));
    send(colleague, oneToOne->conversationId(), Message::textMessage(u("你好")));
    waitForDeliveries(delivered, 2);

    EXPECT_EQ(stored(patientClient(), group->conversationId()), attributes);
    EXPECT_EQ(stored(patientClient(), oneToOne->conversationId()), attributes);
    EXPECT_TRUE(delegate.texts.isEmpty());
    manager()->setDelegate(nullptr);
}

// Opening again closes first; the callback answers for the second open.
struct ReopenCase {
    const char* name;
    QString secondUser;
    int expectedCode;
    realtime::ClientStatus finalStatus;
};

class Reopening : public MessageManagerTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(Reopening, ClosesInBetweenAndReportsTheSecondOpen) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    QSignalSpy statuses(patientClient(), &realtime::Client::statusChanged);
    EXPECT_EQ(openManager(GetParam().secondUser).code, GetParam().expectedCode);
    using S = realtime::ClientStatus;
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses.at(0).at(0).value<S>(), S::Closing);
    EXPECT_EQ(statuses.at(1).at(0).value<S>(), S::Closed);
    EXPECT_EQ(patientClient()->status(), GetParam().finalStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Consultation, Reopening,
    ::testing::Values(ReopenCase{"SameUser", kPatient, realtime::kErrorNone, realtime::ClientStatus::Opened},
                      // Only the signed-in user may open: the close still comes first.
                      ReopenCase{"AnotherUser", kOtherPatient, realtime::kErrorIdentityRefused,
                                 realtime::ClientStatus::Closed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageManagerTest, QueriesListTheOwnConsultationsAndTheNewRepliesNewestFirst) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    realtime::Client* doctor = openDoctor();
    QJsonObject answered = creationAttributes();
    answered.insert("status", u("有新答复"));
    const ConversationPtr first = createConsultation(answered);
    nextMillisecond();
    const ConversationPtr pending = createConsultation();
    nextMillisecond();
    const ConversationPtr last = createConsultation(answered);
    // Someone else's answered consultation is not ours to list.
    createWith(doctor, u("咨询"), {kOtherPatient, kDoctor}, answered);
    ASSERT_TRUE(first && pending && last);

    const auto [replies, repliesError] = query(true);
    EXPECT_FALSE(repliesError.isError());
    EXPECT_EQ(idsOf(replies), (QStringList{last->conversationId(), first->conversationId()}));

    // The latest change leads the full list.
    nextMillisecond();
    std::optional<bool> updated;
    manager()->updateConversation(pending, {{"status", u("已阅读")}}, [&](bool ok, const Error&) { updated = ok; });
    ASSERT_TRUE(waitUntil([&] { return updated.has_value(); }));
    EXPECT_TRUE(*updated);
    const auto [all, allError] = query(false);
    EXPECT_FALSE(allError.isError());
    EXPECT_EQ(idsOf(all), (QStringList{pending->conversationId(), last->conversationId(),
                                       first->conversationId()}));
}

TEST_F(MessageManagerTest, QueriesMessagesOfAConsultation) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);
    for (const char* text : {"一", "二", "三"}) {
        std::optional<bool> ok;
        manager()->postMessage(Message::textMessage(u(text)), [&](bool b, const Error&) { ok = b; }, c);
        ASSERT_TRUE(waitUntil([&] { return ok.has_value(); }));
    }
    std::optional<QList<Message>> latest;
    manager()->queryMessageWithLimit(2, [&](QList<Message> m, const Error&) { latest = m; }, c);
    ASSERT_TRUE(waitUntil([&] { return latest.has_value(); }));
    ASSERT_EQ(latest->size(), 2);
    EXPECT_EQ(latest->at(0).text(), u("二"));
    EXPECT_EQ(latest->at(1).text(), u("三"));
    std::optional<QList<Message>> older;
    manager()->queryMessagesBeforeId(latest->at(0).messageId(), latest->at(0).sendTimestamp(), 10,
                                     [&](QList<Message> m, const Error&) { older = m; }, c);
    ASSERT_TRUE(waitUntil([&] { return older.has_value(); }));
    ASSERT_EQ(older->size(), 1);
    EXPECT_EQ(older->at(0).text(), u("一"));
}

// The client serves the signed-in user only.
TEST_F(MessageManagerTest, AnotherSignedInUserGetsTheClientReopenedBeforeAnyOperation) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr previous = createConsultation();
    ASSERT_TRUE(previous);

    backend::Client::defaultClient()->logOut();
    signIn(kOtherPatient);
    const auto [none, noneError] = query(false);
    EXPECT_FALSE(noneError.isError());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(patientClient()->clientId(), kOtherPatient);
    const ConversationPtr mine = createConsultation();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->members(), (QStringList{kOtherPatient, kDoctor}));
    EXPECT_EQ(idsOf(query(false).first), QStringList{mine->conversationId()});
}

TEST_F(MessageManagerTest, ConcurrentOperationsShareOneReopenForTheNewUser) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    backend::Client::defaultClient()->logOut();
    signIn(kOtherPatient);
    QSignalSpy statuses(patientClient(), &realtime::Client::statusChanged);
    int answers = 0;
    QList<Error> errors;
    for (int i = 0; i < 3; ++i)
        manager()->queryConversationWithCallBack([&](QList<ConversationPtr>, const Error& e) {
            ++answers;
            errors << e;
        });
    ASSERT_TRUE(waitUntil([&] { return answers == 3; }));
    for (const Error& e : errors) EXPECT_FALSE(e.isError()) << e.localizedDescription.toStdString();
    // Closing, Closed, Opening, Opened: one reopen.
    EXPECT_EQ(statuses.count(), 4);
    EXPECT_EQ(patientClient()->clientId(), kOtherPatient);
}

TEST_F(MessageManagerTest, AfterSignOutTheClientActsForNobody) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    const ConversationPtr c = createConsultation();
    ASSERT_TRUE(c);
    backend::Client::defaultClient()->logOut();

    // Operations fail cleanly...
    const auto [list, error] = query(false);
    EXPECT_EQ(error.code, realtime::kErrorIdentityRefused);
    std::optional<Error> posted;
    manager()->postMessage(Message::textMessage(u("还在吗")), [&](bool, const Error& e) { posted = e; }, c);
    ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }));
    EXPECT_EQ(posted->code, realtime::kErrorIdentityRefused);

    // ...and a reply still delivered to the old session changes nothing.
    QSignalSpy delivered(patientClient(), &realtime::Client::didReceiveTypedMessage);
    realtime::Client* doctor = openDoctor();
    send(doctor, c->conversationId(), Message::textMessage(u("在的")));
    waitForDeliveries(delivered, 1);
    EXPECT_EQ(stored(patientClient(), c->conversationId()), creationAttributes());
}

TEST_F(MessageManagerTest, ClosingTheClientEndsTheSessionAndForgetsTheDelegate) {
    signIn(kPatient);
    ASSERT_FALSE(openManager(kPatient).isError());
    RecordingDelegate delegate;
    manager()->setDelegate(&delegate);
    manager()->closeClient();
    EXPECT_EQ(manager()->delegate(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return patientClient()->status() == realtime::ClientStatus::Closed; }));
    // A closed client answers for itself; it is not reopened behind the screens' backs.
    const auto [list, error] = query(false);
    EXPECT_EQ(error.code, realtime::kErrorClientNotOpened);
}

}  // namespace

}  // namespace messagemanagertest
