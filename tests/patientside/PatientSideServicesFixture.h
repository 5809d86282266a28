#pragma once

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QUrl>

#include <memory>

#include "shell/HudHelper.h"
#include "shell/ShellFixture.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/Application.h"
#include "ui/FakeWebView.h"
#include "ui/WebView.h"
#include "ui/ProgressHud.h"
#include "ui/ScrollView.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace patientsidetest {

using testsupport::waitUntil;
namespace keys = mirvale::keys;

// Takes the links the desktop is asked to open, in place of the desktop.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    explicit LinkCatcher(const QString& scheme) : scheme_(scheme) {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QString scheme_;
};

// The embedded service with an approved doctor signed in (in this client the
// doctor's record is also the patient-side user's), a window with a stack
// whose root screen stands for the screen that opens the one under test.
class ServicesFixture : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ui::WebView::setFactory(ui::FakeWebView::factory());
        // Lists jump where they are sent, so a tap right after lands on a row.
        ui::ScrollView::setAnimationsEnabled(false);
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        mirvale::HudHelper::getInstance().setWindow(window.get());
        doctor = addDoctor("13800000071", keys::doctor::kApproved);
        signInWithRecord(doctor);
        opener = new mirvale::VARQBaseViewController;
        stack = new mirvale::VARQNavigationController(opener);
        window->setRootViewController(stack);
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
        backend::Client::defaultClient()->logOut();
        resetContext();
        app.reset();
        ShellFixture::TearDown();
    }

    void push(ui::ViewController* screen) {
        stack->pushViewController(screen, true);
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        time.advanceSeconds(0.5);
        QCoreApplication::processEvents();
    }
    static QString captionOn(QWidget* view) {
        for (auto* hud : view->findChildren<ui::ProgressHud*>())
            if (hud->isVisible() && !hud->detailsLabelText().isEmpty()) return hud->detailsLabelText();
        return {};
    }
    QString doctorRecordPointerId() const { return doctor.recordId; }

    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    Doctor doctor;
    mirvale::VARQBaseViewController* opener = nullptr;
    mirvale::VARQNavigationController* stack = nullptr;
};

}  // namespace patientsidetest
