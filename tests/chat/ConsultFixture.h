#pragma once

#include <QJsonObject>

#include <memory>
#include <optional>

#include "account/AccountFixture.h"
#include "backend/ServiceEngine.h"
#include "chat/VARQMessageManager.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "setup/ServiceRecordWriter.h"
#include "ui/NavigationController.h"

namespace consulttest {

using accounttest::waitUntil;

inline QString u(const char* s) { return QString::fromUtf8(s); }

// The demo service with the demo doctor signed in as the patient side's
// user, and the consultation manager on a client of its own that only the
// signed-in user may open, as the app configures it.
class ConsultFixture : public accounttest::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        if (HasFatalFailure()) return;
        realtime::ClientConfiguration own;
        own.dataDir = accounttest::SharedService::instance().dataDir;
        own.identityCheck = realtime::ClientConfiguration::signedInUserOnly([] {
            auto* c = backend::Client::defaultClient();
            return c ? c->confirmedUsername() : QString();
        });
        // The manager says when it has recorded what it was handed.
        own.appAcknowledgesDeliveries = true;
        realtime::Client::setDefaultConfiguration(own);
        patientClient_ = std::make_unique<realtime::Client>(own);
        previousClient_ = manager()->client();
        manager()->setClient(patientClient_.get());
    }

    void TearDown() override {
        manager()->closeClient();
        manager()->setClient(previousClient_);
        experts_.clear();
        patientClient_.reset();
        AccountFixture::TearDown();
    }

    static mirvale::VARQMessageManager* manager() { return mirvale::VARQMessageManager::sharedManager(); }
    realtime::Client* patientClient() { return patientClient_.get(); }

    // Signs `phone` in and loads its record into the context, as start-up does.
    static void signIn(const char* phone = accounttest::kApprovedPhone) {
        std::optional<backend::ObjectPtr> user;
        client()->logInWithUsername(u(phone), u(accounttest::kDemoPassword),
                                    [&](const backend::ObjectPtr& u, const backend::Error&) { user = u; });
        ASSERT_TRUE(waitUntil([&] { return user.has_value(); }));
        ASSERT_TRUE(*user);
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(*user);
        std::optional<bool> synced;
        context.syncUserInformationFromNetwork([&](bool ok) { synced = ok; });
        ASSERT_TRUE(waitUntil([&] { return synced.has_value(); }));
        ASSERT_TRUE(*synced);
    }

    static realtime::Error openManager(const QString& name) {
        std::optional<realtime::Error> result;
        manager()->openClientWithUserName(name, [&](bool, const realtime::Error& e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(realtime::Error::make(-1, "no answer"));
    }

    // The expert group's side: a plain realtime client any id may open.
    realtime::Client* openExpert(const QString& id = QStringLiteral("doctor001")) {
        realtime::ClientConfiguration c;
        c.dataDir = accounttest::SharedService::instance().dataDir;
        c.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
        experts_.push_back(std::make_unique<realtime::Client>(c));
        realtime::Client* expert = experts_.back().get();
        std::optional<bool> opened;
        expert->open(id, false, [&](bool ok, const realtime::Error&) { opened = ok; });
        EXPECT_TRUE(waitUntil([&] { return opened.has_value(); }));
        EXPECT_TRUE(opened.value_or(false));
        return expert;
    }

    // Writes records as the service does, outside any client.
    template <typename Write>
    static void asService(Write write) {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(accounttest::SharedService::instance().dataDir,
                                                   {{}, /*fastPasswordHashing=*/true}, &error);
        ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
        mirvale::ServiceRecordWriter records(*engine);
        write(records);
    }

    // Shows `screen` on a stack of its own in the window.
    template <typename Screen>
    Screen* show(Screen* screen) {
        auto* stack = new mirvale::VARQNavigationController(screen);
        window->setRootViewController(stack);
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }

    static ui::ViewController* topOf(ui::ViewController* screen) {
        auto* stack = screen->navigationController();
        return stack ? stack->topViewController() : nullptr;
    }

private:
    std::unique_ptr<realtime::Client> patientClient_;
    realtime::Client* previousClient_ = nullptr;
    std::vector<std::unique_ptr<realtime::Client>> experts_;
};

}  // namespace consulttest
