#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include "ui/Animation.h"
#include "ui/NotificationCenter.h"
#include "ui/TimeSource.h"

namespace ui {

// What a soft-keyboard event says: where the keyboard ends up (in window
// coordinates), and how long and on which curve it moves there.
struct KeyboardInfo {
    QRect endFrame;
    Duration duration{250000};
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

// Announces the soft keyboard's will-show and will-hide, both as signals and
// as notifications on the default NotificationCenter (sender: the service;
// details: "endFrame" QRect, "duration" seconds, "curve" int). Fed by the
// platform's input method where it reports a soft keyboard; tests inject.
class KeyboardService : public QObject {
    Q_OBJECT
public:
    static const QString WillShowNotification;
    static const QString WillHideNotification;

    static KeyboardService& shared();
    static KeyboardInfo infoFrom(const Notification& notification);

    bool isVisible() const { return visible_; }
    QRect frame() const { return frame_; }

    // As if the keyboard were about to show or hide.
    void injectWillShow(const KeyboardInfo& info);
    void injectWillHide(const KeyboardInfo& info);

signals:
    void willShow(const ui::KeyboardInfo& info);
    void willHide(const ui::KeyboardInfo& info);

private:
    KeyboardService();
    void followInputMethod();
    void announce(bool show, const KeyboardInfo& info);

    bool visible_ = false;
    QRect frame_;
};

}  // namespace ui
