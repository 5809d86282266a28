/*
 * Tracks the soft keyboard through Qt's input method, or through injected events, and turns its
 * changes into will-show and will-hide announcements. followInputMethod recomputes visibility and
 * frame on every input-method change. It calls announce only when these differ from what visible_
 * and frame_ last recorded. announce stores the new state first, then emits the signal, then posts
 * the notification.
 */
#include "ui/KeyboardService.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace ui {

const QString KeyboardService::WillShowNotification = QStringLiteral("ui.keyboardWillShow");
const QString KeyboardService::WillHideNotification = QStringLiteral("ui.keyboardWillHide");

KeyboardService& KeyboardService::shared() {
    // Created on first call and never deleted, so it outlives any receiver at shutdown.
    static KeyboardService* service = new KeyboardService;
    return *service;
}

KeyboardService::KeyboardService() {
    // Without a QGuiApplication there is no input method to follow; such a service hears only
    // injected events.
    if (qGuiApp) followInputMethod();
}

void KeyboardService::followInputMethod() {
    QInputMethod* method = QGuiApplication::inputMethod();
    if (!method) return;
    auto update = [this, method] {
        const QRect rect = method->keyboardRectangle().toAlignedRect();
        // Only a soft keyboard has a rectangle; a hardware one reports none.
        const bool shown = method->isVisible() && !rect.isEmpty();
        KeyboardInfo info;
        info.duration = seconds(method->property("animationDuration").isValid()
                                    ? method->property("animationDuration").toDouble()
                                    : 0.25);
        // A frame change while the keyboard is already shown announces a new will-show, so views
        // can follow a resized keyboard.
        if (shown && (!visible_ || rect != frame_)) {
            info.endFrame = rect;
            announce(true, info);
        } else if (!shown && visible_) {
            // The hide ends one keyboard height lower: a frame of (0, 500, 400, 300) ends at (0,
            // 800, 400, 300).
            info.endFrame = frame_.translated(0, frame_.height());
            announce(false, info);
        }
    };
    connect(method, &QInputMethod::visibleChanged, this, update);
    connect(method, &QInputMethod::keyboardRectangleChanged, this, update);
}

KeyboardInfo KeyboardService::infoFrom(const Notification& notification) {
    KeyboardInfo info;
    info.endFrame = notification.userInfo.value(QStringLiteral("endFrame")).toRect();
    // Missing keys fall back to 0.25 s and EaseInOut; a missing endFrame gives a null QRect.
    info.duration = seconds(notification.userInfo.value(QStringLiteral("duration"), 0.25).toDouble());
    info.curve = static_cast<AnimationCurve>(
        notification.userInfo.value(QStringLiteral("curve"), int(AnimationCurve::EaseInOut)).toInt());
    return info;
}

void KeyboardService::injectWillShow(const KeyboardInfo& info) { announce(true, info); }
void KeyboardService::injectWillHide(const KeyboardInfo& info) { announce(false, info); }

void KeyboardService::announce(bool show, const KeyboardInfo& info) {
    // State changes before anything is emitted, so handlers already see the new isVisible() and
    // frame(); hiding clears the frame.
    visible_ = show;
    frame_ = show ? info.endFrame : QRect();
    const QVariantMap details{{QStringLiteral("endFrame"), info.endFrame},
                              {QStringLiteral("duration"), toSeconds(info.duration)},
                              {QStringLiteral("curve"), static_cast<int>(info.curve)}};
    if (show) {
        emit willShow(info);
    } else {
        emit willHide(info);
    }
    NotificationCenter::defaultCenter().post(show ? WillShowNotification : WillHideNotification, this,
                                             details);
}

}  // namespace ui
