/*
 * Exercises the alert controller the way tests drive it: a static answerer hook set with
 * setAnswerer is handed each alert once it has appeared, and presses a button by title or index.
 * The action's handler runs only after the alert has gone. AlertFixture builds a time source, an
 * application and a key window whose root screen writes its lifecycle calls into a log. Each test
 * then shows the confirm alert and checks the handler, the presented-alert list, the real buttons
 * or screenshot pixels of the dimmed alert and of a bottom action sheet.
 */
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "LifecycleRecorder.h"
#include "support/Screenshot.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace {

// Members are built in declaration order, so the time source and the application exist before the
// window and its root screen are made.
struct AlertFixture {
    ui::ManualTimeSource time;
    ui::Application app{nullptr};
    QStringList log;
    ui::Window window;
    // The screen logs its lifecycle calls into log; the first test expects the log still empty
    // after the alert, so the screen under the alert saw no calls.
    uitest::RecordingScreen* screen = new uitest::RecordingScreen("Root", &log);
    AlertFixture() {
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        // Drops the calls made while the window first came up, so a test sees only what its alert
        // causes.
        log.clear();
    }
    // The answerer is static, so it is reset here or it would go on answering alerts in later
    // tests.
    ~AlertFixture() { ui::AlertController::setAnswerer({}); }

    // Returns an alert that is not yet shown, with "Sign out" at index 0 and "Cancel" at index 1;
    // each handler appends to *ran, so that list must outlive the alert.
    ui::AlertController* confirm(QStringList* ran) {
        auto* alert = new ui::AlertController("", "Sign out?");
        alert->addAction("Sign out", ui::AlertAction::Style::Default, [ran] { *ran << "out"; });
        alert->addAction("Cancel", ui::AlertAction::Style::Cancel, [ran] { *ran << "cancel"; });
        return alert;
    }
};

TEST(AlertController, AnswererPressesAndHandlerRunsOnlyOnceTheAlertIsGone) {
    AlertFixture f;
    QStringList ran;
    QStringList seen;
    // The hook runs with the alert already on top; the tap inside it must not run the handler yet,
    // which the check after it confirms.
    ui::AlertController::setAnswerer([&](ui::AlertController& alert) {
        seen << alert.message();
        EXPECT_EQ(ui::AlertController::topAlert(), &alert);
        alert.tapAction("Sign out");
        EXPECT_TRUE(ran.isEmpty());  // not while the alert is on show
    });
    ui::AlertController* alert = f.confirm(&ran);
    // The time source is manual, so showing does not finish appearing, and the answerer is not
    // called until time is advanced.
    alert->show(true);
    EXPECT_TRUE(seen.isEmpty());  // answered once it has appeared
    // One second lets the alert appear, the answerer press "Sign out", and the dismissal finish,
    // after which the handler has run.
    f.time.advanceSeconds(1);
    EXPECT_EQ(seen, QStringList{"Sign out?"});
    EXPECT_EQ(ran, QStringList{"out"});
    EXPECT_TRUE(ui::AlertController::presentedAlerts().isEmpty());
    EXPECT_EQ(f.screen->presentedViewController(), nullptr);
    // The screen below stayed on show the whole time.
    EXPECT_TRUE(f.log.isEmpty());
}

TEST(AlertController, TestsCanAnswerLaterAndOnlyTheFirstPressCounts) {
    AlertFixture f;
    // Instant animations let show and tap finish synchronously, with no time advanced.
    f.time.setAnimationsInstant(true);
    QStringList ran;
    ui::AlertController* alert = f.confirm(&ran);
    alert->show();
    ASSERT_EQ(ui::AlertController::presentedAlerts(), QList<ui::AlertController*>{alert});
    // An unknown title returns false and leaves the alert up, as the tap by index that follows
    // still works.
    EXPECT_FALSE(alert->tapAction("No such button"));
    // Index 1 is "Cancel"; the press at index 0 after it is ignored, so ran holds only "cancel".
    alert->tapAction(1);
    alert->tapAction(0);
    EXPECT_EQ(ran, QStringList{"cancel"});
    EXPECT_TRUE(ui::AlertController::presentedAlerts().isEmpty());
}

TEST(AlertController, ButtonsPressLikeTheSeam) {
    AlertFixture f;
    f.time.setAnimationsInstant(true);
    QStringList ran;
    ui::AlertController* alert = f.confirm(&ran);
    alert->show();
    QPushButton* cancel = nullptr;
    // Takes the last button titled "Cancel" among the alert view's children.
    for (auto* b : alert->view()->findChildren<QPushButton*>()) {
        if (b->text() == "Cancel") cancel = b;
    }
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->accessibleName(), "Cancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{"cancel"});
}

TEST(AlertController, AlertAndSheetScreenshots) {
    AlertFixture f;
    f.time.setAnimationsInstant(true);
    QStringList ran;
    ui::AlertController* alert = f.confirm(&ran);
    alert->show();
    const QString alertPath = testsupport::saveScreenshot(&f.window, "ui_alert");
    ASSERT_FALSE(alertPath.isEmpty());
    // Dimmed around the box, light inside it.
    const QImage alertShot(alertPath);
    // Pixel (5,5) lies on the dim cover outside the box, while the centre lies inside the light
    // box.
    EXPECT_LT(alertShot.pixelColor(5, 5).lightness(), 200);
    EXPECT_GT(alertShot.pixelColor(alertShot.width() / 2, alertShot.height() / 2).lightness(), 230);
    // Dismisses the alert so the sheet is shown over an uncovered screen.
    alert->tapAction(1);

    auto* sheet = new ui::AlertController("", "", ui::AlertController::Style::ActionSheet);
    sheet->addAction("Take photo", ui::AlertAction::Style::Default);
    sheet->addAction("Choose from album", ui::AlertAction::Style::Default);
    sheet->addAction("Cancel", ui::AlertAction::Style::Cancel);
    sheet->setButtonLook(ui::AlertButtonLook{});  // white buttons, black titles
    sheet->show();
    const QString sheetPath = testsupport::saveScreenshot(&f.window, "ui_action_sheet");
    ASSERT_FALSE(sheetPath.isEmpty());
    const QImage sheetShot(sheetPath);
    // Near the bottom edge lie the light sheet buttons; at y 100 lies the dimmed screen above the
    // sheet.
    EXPECT_GT(sheetShot.pixelColor(sheetShot.width() / 2, sheetShot.height() - 20).lightness(), 230);
    EXPECT_LT(sheetShot.pixelColor(sheetShot.width() / 2, 100).lightness(), 200);
    // The titles are dark on the white buttons.
    QPushButton* cancel = nullptr;
    for (auto* b : sheet->view()->findChildren<QPushButton*>()) {
        if (b->text() == "Cancel") cancel = b;
    }
    ASSERT_NE(cancel, nullptr);
    // Maps the button's origin into window coordinates, the space the window screenshot was taken
    // in.
    const QRect r(cancel->mapTo(&f.window, QPoint(0, 0)), cancel->size());
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) dark += sheetShot.pixelColor(x, y).lightness() < 60;
    // More than 20 pixels darker than lightness 60 inside the button mean its title was drawn dark
    // on the light face.
    EXPECT_GT(dark, 20);
    sheet->tapAction("Cancel");
}

}  // namespace
