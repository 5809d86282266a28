#pragma once

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "backend/AccessRules.h"
#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

namespace backendtest {

inline constexpr char kAppId[] = "testappidtestappidtestappidtestappidtestappid0000";
inline constexpr char kClientKey[] = "testclientkeytestclientkeytestclientkeytestcli00";

using testsupport::waitUntil;

// The rules these tests run under (the app's own table lives with its
// records): anyone reads every record; a signed-in user creates records and
// changes and deletes what it created, its own user row included; only the
// service writes a "Catalogue".
inline std::shared_ptr<const backend::AccessRuleTable> openRules() {
    using namespace backend;
    static const auto table = [] {
        auto t = std::make_shared<AccessRuleTable>();
        t->otherClasses.read = [](const RuleContext&, const StoredRecord&) { return ReadAccess::whole(); };
        t->otherClasses.save = [](const RuleContext& c, const SaveOp&, const std::optional<StoredRecord>& existing,
                                  const QString& creator) {
            if (!c.isSignedIn()) return Error::make(Error::NotSignedIn);
            return existing && creator != c.userId() ? Error::make(Error::Forbidden) : Error();
        };
        t->otherClasses.remove = [](const RuleContext& c, const StoredRecord&, const QString& creator) {
            if (!c.isSignedIn()) return Error::make(Error::NotSignedIn);
            return creator == c.userId() ? Error() : Error::make(Error::Forbidden);
        };
        t->saveFile = [](const RuleContext& c, qint64) {
            return c.isSignedIn() ? Error() : Error::make(Error::NotSignedIn);
        };
        ClassRules installation = t->otherClasses;
        installation.save = [](const RuleContext&, const SaveOp&, const std::optional<StoredRecord>&,
                               const QString&) { return Error(); };
        t->classes.insert("_installation", installation);
        // Read by anyone, written by the service only.
        ClassRules catalogue;
        catalogue.read = t->otherClasses.read;
        t->classes.insert("Catalogue", catalogue);
        return std::shared_ptr<const AccessRuleTable>(t);
    }();
    return table;
}

// A service folder with a clock the test moves, and helpers for accounts.
class BackendFixture : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        testsupport::TempDataFolder::SetUp();
        backend::AccessRules::setDefaultTable(openRules());
    }

    qint64 nowMs = 1'700'000'000'000;
    // The arrays the service keeps apart from their records, as the app's
    // folders do (none by default).
    QHash<QString, QStringList> listsApart;

    backend::ServiceEngine::Options options() {
        backend::ServiceEngine::Options o{[this] { return nowMs; }, /*fastPasswordHashing=*/true};
        o.listsApart = listsApart;
        return o;
    }

    std::unique_ptr<backend::ServiceEngine> openEngine() {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(dataDir(), options(), &error);
        EXPECT_FALSE(error) << error.localizedDescription.toStdString();
        if (!engine) return engine;
        bool initialised = false;
        EXPECT_FALSE(engine->isInitialised(&initialised));
        if (!initialised) {
            EXPECT_FALSE(engine->initialise(kAppId, kClientKey));
        }
        return engine;
    }

    std::unique_ptr<backend::Client> openClient(const QString& device = "device") {
        if (!engine_) engine_ = openEngine();
        backend::Error error;
        auto client = backend::Client::create(
            {kAppId, kClientKey, dataDir(), rootDir() + "/" + device, options()}, &error);
        EXPECT_FALSE(error) << error.localizedDescription.toStdString();
        return client;
    }

    // The service side's view of the same folder.
    backend::ServiceEngine& service() {
        if (!engine_) engine_ = openEngine();
        return *engine_;
    }

    QList<backend::SmsMessage> outbox(const QString& phone) {
        QList<backend::SmsMessage> messages;
        const backend::Error e = service().smsOutbox(phone, &messages);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
        return messages;
    }

    QString lastCode(const QString& phone) {
        const auto messages = outbox(phone);
        return messages.isEmpty() ? QString() : messages.last().code;
    }

    // Signs a user up through the SMS flow; returns its session.
    backend::SessionResult signUpUser(const QString& phone, const QString& password = "secret1") {
        EXPECT_FALSE(service().requestSmsCode(phone));
        EXPECT_FALSE(service().verifySmsCode(phone, lastCode(phone)));
        backend::SessionResult session;
        const backend::Error e = service().signUp(phone, password, phone, {}, &session);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
        nowMs += backend::ServiceEngine::kResendGapMs;
        return session;
    }

    static QJsonObject pointer(const QString& cls, const QString& id) {
        return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
    }

    std::unique_ptr<backend::ServiceEngine> engine_;
};

}  // namespace backendtest
