#pragma once

#include <QCoreApplication>
#include <QJsonArray>

#include <gtest/gtest.h>

#include "backend/Client.h"
#include "backend/Object.h"
#include "backend/ServiceEngine.h"
#include "chat/ChatServiceSetup.h"
#include "records/RecordAccessRules.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/ServiceRecordWriter.h"
#include "shell/VARQAPPContext.h"
#include "support/RecordingChat.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"
#include "ui/ImageLoader.h"
#include "ui/Preferences.h"

namespace shelltest {

using testsupport::RecordingChat;
using testsupport::waitUntil;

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

    std::shared_ptr<RecordingChat::Log> chat;

    void SetUp() override {
        TempDataFolder::SetUp();
        mirvale::AppSettings settings = mirvale::AppSettings::forFolders(dataDir(), deviceDir());
        settings.webHost = "http://localhost/";
        mirvale::AppSettings::setCurrent(settings);
        ASSERT_FALSE(mirvale::ServiceFolderSetup::initialiseFolderIfNeeded(dataDir(), settings.applicationId,
                                                                           settings.clientKey));
        backend::Error error;
        engine_ = backend::ServiceEngine::open(dataDir(), {{}, /*fastPasswordHashing=*/true}, &error);
        ASSERT_TRUE(engine_);
        startClient();
        ui::Preferences::setStandardFolder(deviceDir());
        // As the app: pictures on file come from the service's file store.
        ui::ImageLoader::shared().setLocalFolders({QDir(dataDir()).filePath(QStringLiteral("files"))});
        chat = RecordingChat::install();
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
    mirvale::ServiceRecordWriter records() { return mirvale::ServiceRecordWriter(*engine_); }

    static QJsonObject pointer(const QString& cls, const QString& id) {
        return mirvale::ServiceRecordWriter::pointer(cls, id);
    }

    QString create(const QString& cls, const QJsonObject& data) {
        QString id;
        EXPECT_FALSE(records().create(cls, data, &id));
        return id;
    }

    void update(const QString& cls, const QString& id, const QJsonObject& set, const QStringList& removed = {}) {
        EXPECT_FALSE(records().update(cls, id, set, removed));
    }

    // A doctor account with a record; `department`/`group` add those links.
    Doctor addDoctor(const QString& phone, const QString& status, bool department = true, bool group = true) {
        Doctor d;
        d.phone = phone;
        backend::StoredRecord user;
        EXPECT_FALSE(records().createUser(phone, "secret1", phone, &user));
        d.userId = user.objectId;
        QJsonObject record{{mirvale::keys::doctor::kUserObject, pointer(mirvale::keys::kUserClass, user.objectId)},
                           {mirvale::keys::doctor::kName, QStringLiteral("王医生")},
                           {mirvale::keys::doctor::kPhoneNumber, phone}};
        if (!status.isEmpty()) record.insert(mirvale::keys::doctor::kApprovalStatus, status);
        if (department) {
            QList<backend::StoredRecord> departments;
            EXPECT_FALSE(records().findAll(mirvale::keys::department::kClass, &departments));
            const auto& row = departments.first();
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

    // Signs the doctor in and gives the context the doctor's record, as
    // start-up's refresh leaves it.
    void signInWithRecord(const Doctor& d) {
        signIn(d);
        if (::testing::Test::HasFatalFailure()) return;
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(backend::Client::defaultClient()->currentUser());
        bool done = false;
        context.syncUserInformationFromNetwork([&](bool) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_NE(context.currentUserInformation(), nullptr);
    }

    std::unique_ptr<backend::ServiceEngine> engine_;
};

}  // namespace shelltest
