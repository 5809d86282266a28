// Two processes on one service folder: each sees the other's writes, and
// writing at the same time loses nothing. The test program starts a second
// copy of itself that runs only the child's part.
#include <QProcess>
#include <QProcessEnvironment>

#include "BackendFixture.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

namespace {

constexpr char kFolderVariable[] = "MIRVALE_TWO_PROCESS_FOLDER";
constexpr int kEach = 150;

int countNotes(Client& client, const QString& text) {
    int count = -1;
    bool done = false;
    client.findObjects(Query("Note").whereKeyEqualTo("text", text).setLimit(1000),
                       [&](const QList<ObjectPtr>& rows, const Error&) {
                           count = int(rows.size());
                           done = true;
                       });
    // Unanswered, the count stays -1 and the caller's check fails.
    if (!backendtest::waitUntil([&] { return done; })) return -1;
    return count;
}

void writeNotes(Client& client, const QString& text, int* written) {
    for (int i = 0; i < kEach; ++i) {
        auto note = Object::objectWithClassName("Note");
        note->setObject(text, "text");
        note->setObject(i, "i");
        client.saveObject(note, [written](bool ok, const Error&) { *written += ok ? 1 : 0; });
    }
}

std::unique_ptr<Client> signedInClient(const QString& root, const QString& device) {
    Error error;
    auto client = Client::create({backendtest::kAppId, backendtest::kClientKey, root + "/service",
                                  root + "/" + device, {}},
                                 &error);
    if (!client) return nullptr;
    bool done = false;
    ObjectPtr user;
    client->logInWithUsername("13400000001", "secret1", [&](const ObjectPtr& u, const Error&) {
        user = u;
        done = true;
    });
    if (!backendtest::waitUntil([&] { return done; })) return nullptr;
    return user ? std::move(client) : nullptr;
}

// The child's part: registered only in the copy started by the test.
class ChildPart : public ::testing::Test {
public:
    void TestBody() override {
        const QString root = qEnvironmentVariable(kFolderVariable);
        backend::AccessRules::setDefaultTable(backendtest::openRules());
        auto client = signedInClient(root, "child-device");
        ASSERT_TRUE(client);
        int written = 0;
        writeNotes(*client, "child", &written);
        ASSERT_TRUE(backendtest::waitUntil([&] { return written == kEach; }, 60000));
        // Wait for every write of the parent.
        ASSERT_TRUE(backendtest::waitUntil([&] { return countNotes(*client, "parent") == kEach; }, 60000));
    }
};

const bool registered = [] {
    if (qEnvironmentVariableIsEmpty(kFolderVariable)) return false;
    ::testing::RegisterTest("TwoProcessChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new ChildPart; });
    return true;
}();

}  // namespace

class TwoProcessTest : public BackendFixture {};

TEST_F(TwoProcessTest, EachProcessSeesTheOthersWritesAndNoneIsLost) {
    signUpUser("13400000001", "secret1");
    engine_.reset();
    auto client = signedInClient(rootDir(), "parent-device");
    ASSERT_TRUE(client);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVariable, rootDir());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TwoProcessChild.Run"});
    ASSERT_TRUE(child.waitForStarted(testsupport::kProcessBoundMs));

    int written = 0;
    writeNotes(*client, "parent", &written);
    ASSERT_TRUE(waitUntil([&] { return written == kEach; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return countNotes(*client, "child") == kEach; }, 60000))
        << child.readAll().toStdString();
    // The child may have ended while the waits above ran the event loop; waiting again would say no.
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(testsupport::kProcessBoundMs));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_EQ(countNotes(*client, "parent"), kEach);
    (void)registered;
}
