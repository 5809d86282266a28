#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <gtest/gtest.h>

#include "backend/Client.h"
#include "backend/Object.h"
#include "backend/ServiceEngine.h"
#include "chat/ChatServiceSetup.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "shell/VARQAPPContext.h"
#include "support/TempDataFolder.h"
#include "ui/Preferences.h"
#include "records/RecordAccessRules.h"

namespace shelltest {

// What the app asked of the chat set-up, in order.
class RecordingChat : public mirvale::ChatServiceSetup {
public:
    QStringList calls;
    QStringList signInIds;
    QStringList fetched;
    bool signInSucceeds = true;

    void invokeThisMethodInDidFinishLaunching() override { calls << "launch"; }
    void invokeThisMethodAfterLoginSuccessWithClientId(const QString& clientId, Success success,
                                                       Failure failed) override {
        calls << "signIn";
        signInIds << clientId;
        const bool ok = signInSucceeds;
        QTimer::singleShot(0, [ok, success, failed] {
            if (ok && success) success();
            if (!ok && failed) failed("failed");
        });
    }
    void invokeThisMethodBeforeLogoutSuccess(Success, Failure) override { calls << "signOut"; }
    void invokeThisMethodInApplicationDidReceiveRemoteNotification(ui::Application&,
                                                                   const QVariantMap& payload) override {
        calls << "notification:" + payload.value("aps").toString();
    }
    void invokeThisMethodInApplicationWillResignActive(ui::Application&) override { calls << "resign"; }
    void invokeThisMethodInApplicationWillTerminate(ui::Application&) override { calls << "terminate"; }
    void exampleOpenConversationViewControllerWithPeerId(const QString&, ui::NavigationController*) override {}
    void fetchConversation(const QString& conversationId) override { fetched << conversationId; }
};

template <typename Pred>
bool waitUntil(Pred done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A real embedded service on a temporary folder, the process settings
// pointed at it, a recording chat set-up and an empty shared context.
class ShellFixture : public testsupport::TempDataFolder {
protected:
    struct Doctor {
        QString phone;
        QString userId;
        QString recordId;
        QString gid;
        QString conversationId;
    };

    RecordingChat* chat = nullptr;

    void SetUp() override {
        TempDataFolder::SetUp();
        mirvale::AppSettings settings;
        settings.dataDir = dataDir();
        settings.deviceDir = deviceDir();
        settings.applicationId = QString::fromUtf8(mirvale::kDefaultApplicationId);
        settings.clientKey = QString::fromUtf8(mirvale::kDefaultClientKey);
        settings.webHost = "http://localhost/";
        mirvale::AppSettings::setCurrent(settings);
        ASSERT_FALSE(mirvale::ServiceFolderSetup::initialiseFolderIfNeeded(dataDir(), settings.applicationId,
                                                                           settings.clientKey));
        backend::Error error;
        engine_ = backend::ServiceEngine::open(dataDir(), {{}, /*fastPasswordHashing=*/true}, &error);
        ASSERT_TRUE(engine_);
        startClient();
        ui::Preferences::setStandardFolder(deviceDir());
        auto recording = std::make_unique<RecordingChat>();
        chat = recording.get();
        mirvale::ChatServiceSetup::setSharedInstance(std::move(recording));
        resetContext();
    }

    void TearDown() override {
        if (auto* client = backend::Client::defaultClient()) client->waitForIdle();
        backend::Client::setDefaultClient(nullptr);
        mirvale::ChatServiceSetup::setSharedInstance(nullptr);
        resetContext();
    }

    static void resetContext() {
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(nullptr);
        context.setCurrentUserInformation(nullptr);
    }

    // A fresh default client on this device folder (as a new launch has).
    void startClient(const QString& device = {}) {
        const auto& s = mirvale::AppSettings::current();
        mirvale::RecordAccessRules::install();
        ASSERT_FALSE(backend::Client::setApplicationId(s.applicationId, s.clientKey, dataDir(),
                                                       device.isEmpty() ? deviceDir() : device));
    }

    backend::ServiceEngine& service() { return *engine_; }

    static QJsonObject pointer(const QString& cls, const QString& id) {
        return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
    }

    QString create(const QString& cls, const QJsonObject& data) {
        const QString id = backend::ServiceEngine::newObjectId();
        QList<backend::SaveResult> results;
        EXPECT_FALSE(service().save(backend::Actor::service(), {backend::SaveOp{cls, id, true, data, {}}}, &results));
        return id;
    }

    void update(const QString& cls, const QString& id, const QJsonObject& set, const QStringList& removed = {}) {
        QList<backend::SaveResult> results;
        EXPECT_FALSE(service().save(backend::Actor::service(), {backend::SaveOp{cls, id, false, set, removed}}, &results));
    }

    // A doctor account with a record; `department`/`group` add those links.
    Doctor addDoctor(const QString& phone, const QString& status, bool department = true, bool group = true) {
        Doctor d;
        d.phone = phone;
        backend::StoredRecord user;
        EXPECT_FALSE(service().createUserAsService(phone, "secret1", phone, &user));
        d.userId = user.objectId;
        QJsonObject record{{mirvale::keys::doctor::kUserObject, pointer(mirvale::keys::kUserClass, user.objectId)},
                           {mirvale::keys::doctor::kName, QStringLiteral("王医生")},
                           {mirvale::keys::doctor::kPhoneNumber, phone}};
        if (!status.isEmpty()) record.insert(mirvale::keys::doctor::kApprovalStatus, status);
        if (department) {
            backend::StoredQuery q;
            q.className = mirvale::keys::department::kClass;
            q.limit = 1;
            backend::QueryResult found;
            EXPECT_FALSE(service().find(backend::Actor::service(), q, &found));
            const auto& row = found.rows.first();
            d.gid = row.data.value(mirvale::keys::department::kGid).toString();
            record.insert(mirvale::keys::doctor::kInDepartment, pointer(mirvale::keys::department::kClass, row.objectId));
        }
        if (group) {
            d.conversationId = backend::ServiceEngine::newObjectId();
            const QString groupId = create(mirvale::keys::chatgroup::kClass,
                                           {{mirvale::keys::chatgroup::kHasUsers, QJsonArray{}},
                                            {mirvale::keys::chatgroup::kConversation, pointer("_Conversation", d.conversationId)}});
            record.insert(mirvale::keys::doctor::kInChatGroup, pointer(mirvale::keys::chatgroup::kClass, groupId));
        }
        d.recordId = create(mirvale::keys::doctor::kClass, record);
        return d;
    }

    void setStatus(const Doctor& d, const QString& status) {
        if (status.isEmpty()) update(mirvale::keys::doctor::kClass, d.recordId, {}, {mirvale::keys::doctor::kApprovalStatus});
        else update(mirvale::keys::doctor::kClass, d.recordId, {{mirvale::keys::doctor::kApprovalStatus, status}});
    }

    // Signs the doctor in on the default client (the session persists in
    // the device folder, as after a sign-in in an earlier run).
    void signIn(const Doctor& d) {
        bool done = false;
        backend::ObjectPtr user;
        backend::Client::defaultClient()->logInWithUsername(d.phone, "secret1", [&](const backend::ObjectPtr& u, const backend::Error&) {
            user = u;
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(user);
    }

    std::unique_ptr<backend::ServiceEngine> engine_;
};

}  // namespace shelltest
