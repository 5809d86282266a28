/*
 * Checks that a keyboard event injected into the shared keyboard service updates its visible state
 * and frame, emits willShow, and reaches notification-centre observers, and that removing the
 * observer stops later deliveries.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ui/KeyboardService.h"
#include "ui/NotificationCenter.h"

namespace {

TEST(KeyboardService, InjectedEventsReachSignalsAndNotificationObservers) {
    auto& service = ui::KeyboardService::shared();
    auto& center = ui::NotificationCenter::defaultCenter();
    QList<ui::KeyboardInfo> shown, hidden;
    int observer = 0;
    // The show observer is added with nullptr as its third argument and the hide observer with the
    // service; the test expects both to receive the injected events.
    center.addObserver(&observer, ui::KeyboardService::WillShowNotification, nullptr,
                       [&](const ui::Notification& n) { shown << ui::KeyboardService::infoFrom(n); });
    center.addObserver(&observer, ui::KeyboardService::WillHideNotification, &service,
                       [&](const ui::Notification& n) { hidden << ui::KeyboardService::infoFrom(n); });
    QSignalSpy showSpy(&service, &ui::KeyboardService::willShow);

    ui::KeyboardInfo info;
    info.endFrame = QRect(0, 451, 375, 216);
    info.duration = ui::seconds(0.25);
    info.curve = ui::AnimationCurve::EaseOut;
    service.injectWillShow(info);
    EXPECT_TRUE(service.isVisible());
    EXPECT_EQ(service.frame(), info.endFrame);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].endFrame, info.endFrame);
    EXPECT_EQ(shown[0].duration, ui::seconds(0.25));
    EXPECT_EQ(shown[0].curve, ui::AnimationCurve::EaseOut);
    EXPECT_EQ(showSpy.count(), 1);

    ui::KeyboardInfo away;
    away.endFrame = QRect(0, 667, 375, 216);
    service.injectWillHide(away);
    EXPECT_FALSE(service.isVisible());
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0].endFrame.top(), 667);
    // The hide event must not reach the show observer, so shown still holds one entry.
    EXPECT_EQ(shown.size(), 1);

    // Removal uses the same address that added both observers, so injecting again must leave shown
    // at one entry.
    center.removeObserver(&observer);
    service.injectWillShow(info);
    EXPECT_EQ(shown.size(), 1);
    service.injectWillHide(away);
}

}  // namespace
