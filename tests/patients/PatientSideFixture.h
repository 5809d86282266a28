#pragma once

// The patient-side screens against a real service: a doctor signed in whose
// record serves as the patient-side user's record, a window to show screens
// and alerts in, and animations that end at once.

#include <QCoreApplication>
#include <QLabel>

#include "backend/Query.h"
#include "shell/HudHelper.h"
#include "shell/ShellFixture.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/ProgressHud.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace patientsidetest {

using testsupport::waitUntil;

class PatientSideFixture : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        mirvale::HudHelper::getInstance().setWindow(window.get());
        me = addDoctor("13800000091", mirvale::keys::doctor::kApproved);
        signInWithRecord(me);
    }

    void TearDown() override {
        backend::Client::defaultClient()->logOut();
        resetContext();
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
        ShellFixture::TearDown();
    }

    static backend::ObjectPtr myRecord() { return mirvale::VARQAPPContext::sharedAppContext().currentUserInformation(); }

    // `screen` pushed over a plain root in the window, loaded and on show.
    mirvale::VARQNavigationController* show(ui::ViewController* screen) {
        auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
        window->setRootViewController(stack);
        stack->pushViewController(screen, false);
        QCoreApplication::processEvents();
        return stack;
    }

    // The caption of the overlay on `view` now, or empty.
    static QString hudText(QWidget* view) {
        const auto huds = ui::ProgressHud::allHudsForView(view);
        return huds.isEmpty() ? QString() : huds.last()->detailsLabelText();
    }
    static bool hasSpinner(QWidget* view) {
        for (ui::ProgressHud* hud : ui::ProgressHud::allHudsForView(view))
            if (hud->isVisible() && hud->detailsLabelText().isEmpty()) return true;
        return false;
    }

    // Every text a row shows.
    static QString rowText(ui::TableView* table, ui::IndexPath path) {
        ui::TableViewCell* cell = table->dataSource()->cellForRowAtIndexPath(*table, path);
        QStringList texts;
        for (auto* label : cell->findChildren<QLabel*>())
            if (!label->isHidden() && !label->text().isEmpty()) texts << label->text();
        if (!cell->parent()) delete cell;
        return texts.join(' ');
    }

    // The stored record as the service holds it.
    QJsonObject stored(const QString& cls, const QString& id) {
        backend::StoredRecord record;
        EXPECT_FALSE(service().get(backend::Actor::service(), cls, id, &record));
        return record.data;
    }
    QList<backend::StoredRecord> storedAll(const QString& cls) {
        QList<backend::StoredRecord> rows;
        EXPECT_FALSE(records().findAll(cls, &rows));
        return rows;
    }

    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    Doctor me;
};

}  // namespace patientsidetest
