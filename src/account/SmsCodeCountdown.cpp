#include "account/SmsCodeCountdown.h"

#include "account/AccountTexts.h"
#include "ui/Button.h"

namespace mirvale {

SmsCodeCountdown::SmsCodeCountdown(QObject* parent) : QObject(parent) {}

SmsCodeCountdown::~SmsCodeCountdown() = default;

void SmsCodeCountdown::startVerifyCodeTimer(ui::Button* button) {
    if (!timer_) timer_ = std::make_unique<VARQBackgroundTimer>();
    button_ = button;
    if (button_) button_->setEnabled(false);
    numberToReSendYanZhengCode_ = kSeconds;
    timer_->startTimerWithTimeInterval(kIntervalSeconds, this, "changeNumberToReSendYanZhengCode", true, true);
}

void SmsCodeCountdown::stopVerifyCodeTimer() {
    if (button_) button_->setEnabled(true);
    if (timer_) timer_->stopTimer();
}

void SmsCodeCountdown::finishNow() {
    numberToReSendYanZhengCode_ = 0;
    changeNumberToReSendYanZhengCode();
}

void SmsCodeCountdown::changeNumberToReSendYanZhengCode() {
    if (numberToReSendYanZhengCode_ < 1) {
        if (button_) {
            button_->setTitle(QString::fromUtf8(account::kVerifyButton));
            button_->setAccessibleName(QString::fromUtf8(account::kVerifyButton));
        }
        stopVerifyCodeTimer();
        return;
    }
    const QString remaining = QString::fromUtf8(account::kCountdownFormat).arg(numberToReSendYanZhengCode_);
    if (button_) {
        button_->setTitle(remaining);
        button_->setAccessibleName(remaining);
    }
    --numberToReSendYanZhengCode_;
}

}  // namespace mirvale
