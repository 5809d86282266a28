#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "shell/VARQBackgroundTimer.h"

namespace ui {
class Button;
}

namespace mirvale {

// The SMS-code button's countdown of the registration and password-reset
// screens: the button is disabled and shows "60s" down to "1s", one a second,
// then reads "获取验证码" and takes presses again (61 ticks in all). The timer
// is made on the first start and kept.
class SmsCodeCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSeconds = 60;
    static constexpr double kIntervalSeconds = 1.0;

    explicit SmsCodeCountdown(QObject* parent = nullptr);
    ~SmsCodeCountdown() override;

    void startVerifyCodeTimer(ui::Button* button);
    void stopVerifyCodeTimer();
    // Ends the countdown at once, as its last tick would.
    void finishNow();
    // One tick of the timer.
    Q_INVOKABLE void changeNumberToReSendYanZhengCode();

    bool isRunning() const { return timer_ && timer_->isRunning(); }
    qint64 numberToReSendYanZhengCode() const { return numberToReSendYanZhengCode_; }

private:
    QPointer<ui::Button> button_;
    std::unique_ptr<VARQBackgroundTimer> timer_;
    qint64 numberToReSendYanZhengCode_ = 0;
};

}  // namespace mirvale
