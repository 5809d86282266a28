#include "account/SmsCodeFormScreen.h"

#include "ui/TextField.h"

namespace mirvale {

SmsCodeFormScreen::SmsCodeFormScreen(QObject* parent, SmsCodeButton::Request request, SmsCodeButton::Options options,
                                     Separators separators)
    : RegisterFormScreen(parent, separators), codeButton_(new SmsCodeButton(this, request, options)) {}

SmsCodeFormScreen::~SmsCodeFormScreen() = default;

void SmsCodeFormScreen::clickVerifyButton() { codeButton_->send(phoneNumberCell_->contentTextField()->text()); }

void SmsCodeFormScreen::startVerifyCodeTimer() { codeButton_->startVerifyCodeTimer(); }

void SmsCodeFormScreen::stopVerifyCodeTimer() { codeButton_->stopVerifyCodeTimer(); }

}  // namespace mirvale
