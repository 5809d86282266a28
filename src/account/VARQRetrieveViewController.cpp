/*
 * Password-reset form built in code: a bouncing scroll view fills the screen, and a white band
 * inside it holds three label–field rows, with the code button beside the middle one and a submit
 * button below the band. Each widget is made on first use by its getter, parented to the band or
 * the scroll content, and every frame is set in viewWillLayoutSubviews. The code button checks the
 * number, starts the countdown and asks the backend for a reset SMS. The submit button checks the
 * three fields and hands them to PasswordResetSubmission, whose completion callback dismisses the
 * screen.
 */
#include "account/VARQRetrieveViewController.h"

#include <QFont>

#include "account/AccountTexts.h"
#include "account/PasswordResetSubmission.h"
#include "backend/Client.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQRetrieveViewController::VARQRetrieveViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQRetrieveViewController::~VARQRetrieveViewController() = default;

void VARQRetrieveViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(account::kRetrieveTitle));
    addLeftBarButtonItem();
    // The scroll view must exist before any widget getter runs, since the band and the submit
    // button are parented inside its content.
    buildContainerScrollView();
}

void VARQRetrieveViewController::buildContainerScrollView() {
    const int width = ui::Screen::logicalSize().width();
    auto* scroll = new ui::ScrollView(view());
    // The screen's view already lies between the bars: the form fills it.
    scroll->setGeometry(0, 0, view()->width(), view()->height());
    // The content is exactly the view's size, so scrolling is only the bounce; that drag still
    // fires the handler below, which clears focus from the field being edited.
    scroll->setContentSize(QSize(width, view()->height()));
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setBounces(true);
    fillWithColor(scroll->viewport(), palette::kFormGrey);
    QPointer<VARQRetrieveViewController> self(this);
    // The handler holds a guarded pointer, so a scroll after the screen is gone does nothing.
    scroll->setDidScrollHandler([self](ui::ScrollView&) {
        if (self) self->endEditing();
    });
    scroll->show();
    containerScrollView_ = scroll;
}

void VARQRetrieveViewController::viewWillLayoutSubviews() {
    VARQBaseViewController::viewWillLayoutSubviews();
    if (!containerScrollView_) return;
    // Frames are redone on every layout because the view's size can change after load.
    containerScrollView_->setGeometry(view()->rect());
    const int width = ui::Screen::logicalSize().width();
    containerScrollView_->setContentSize(QSize(width, view()->height()));

    textBgView()->setGeometry(0, kBandTop, width, kBandHeight);
    separateLine()->setGeometry(0, kRowHeight, width, 1);
    separateLine2()->setGeometry(0, 2 * kRowHeight + 1, width, 1);
    // Row tops come from the lines' bottoms. Each line is one pixel high, so with a row height of
    // 44 the rows start at 0, 45 and 90.
    const int rows[] = {0, separateLine()->geometry().bottom() + 1, separateLine2()->geometry().bottom() + 1};

    // The three labels share the widest one's size, so the fields start in one column.
    ui::Label* labels[] = {phoneNumberLabel(), verifyCodeLabel(), passwordLabel()};
    QSize labelSize;
    // expandedTo takes the larger width and the larger height separately, so the shared size may
    // combine two different labels' extents.
    for (ui::Label* label : labels) labelSize = labelSize.expandedTo(label->sizeHint());
    ui::TextField* fields[] = {phoneNumberTextField(), verifyCodeTextField(), passwordTextField()};
    // The code button fills the middle row's right end, and it is placed before the fields because
    // the code field measures its width from the button.
    verifyCodeButton()->setGeometry(width - kCodeButtonWidth, rows[1], kCodeButtonWidth, kRowHeight);
    for (int i = 0; i < 3; ++i) {
        labels[i]->setGeometry(QRect(QPoint(kInset, rows[i] + 10), labelSize));
        // QRect::right() is left + width − 1, so the field starts 10 past the label's edge: with
        // an inset of 15 and labels 60 wide, at x 85.
        const int fieldX = labels[i]->geometry().right() + 1 + 10;
        // The code field stops short of the code button beside it.
        const int right = i == 1 ? verifyCodeButton()->x() - 10 : width - kInset;
        // max(0, …) keeps the width from going negative when a wide label leaves no room.
        fields[i]->setGeometry(fieldX, rows[i], std::max(0, right - fieldX), kRowHeight);
    }
    // bottom() + 1 is the band's lower edge, kBandTop + kBandHeight; the button sits kSubmitGap
    // below it, inset 5 more than the labels on each side.
    submitButton()->setGeometry(kInset + 5, textBgView()->geometry().bottom() + 1 + kSubmitGap,
                                width - 2 * (kInset + 5), kSubmitHeight);
}

void VARQRetrieveViewController::viewWillDisappear(bool animated) {
    VARQBaseViewController::viewWillDisappear(animated);
    // A countdown does not outlive the visit: back here, the code can be asked again.
    if (countdown_) countdown_->finishNow();
}

QWidget* VARQRetrieveViewController::textBgView() {
    // Made once and kept through a guarded pointer; the labels, fields, lines and code button are
    // parented to it, and each of their getters creates it first by calling this.
    if (!textBgView_) {
        view();  // the scroll view it lives in is built as the screen loads
        textBgView_ = new QWidget(containerScrollView_->contentView());
        fillWithColor(textBgView_, Qt::white);
        textBgView_->show();
    }
    return textBgView_;
}

QWidget* VARQRetrieveViewController::separateLine() {
    if (!separateLine_) {
        separateLine_ = new QWidget(textBgView());
        fillWithColor(separateLine_, kLineColor);
        separateLine_->show();
    }
    return separateLine_;
}

QWidget* VARQRetrieveViewController::separateLine2() {
    if (!separateLine2_) {
        separateLine2_ = new QWidget(textBgView());
        fillWithColor(separateLine2_, kLineColor);
        separateLine2_->show();
    }
    return separateLine2_;
}

// Labels are bold at the form's font size, and the shown text doubles as the accessible name.
ui::Label* VARQRetrieveViewController::makeLabel(const char* text) {
    auto* label = new ui::Label(textBgView());
    QFont font = label->font();
    font.setPixelSize(kFontSize);
    font.setBold(true);
    label->setFont(font);
    label->setTextColor(kLabelColor);
    label->setText(QString::fromUtf8(text));
    label->setAccessibleName(QString::fromUtf8(text));
    label->show();
    return label;
}

ui::Label* VARQRetrieveViewController::phoneNumberLabel() {
    if (!phoneNumberLabel_) phoneNumberLabel_ = makeLabel(account::kAccountTitle);
    return phoneNumberLabel_;
}

ui::Label* VARQRetrieveViewController::verifyCodeLabel() {
    if (!verifyCodeLabel_) verifyCodeLabel_ = makeLabel(account::kVerifyCodeTitle);
    return verifyCodeLabel_;
}

ui::Label* VARQRetrieveViewController::passwordLabel() {
    if (!passwordLabel_) passwordLabel_ = makeLabel(account::kNewPasswordTitle);
    return passwordLabel_;
}

ui::TextField* VARQRetrieveViewController::makeField(const char* placeholder, const char* name) {
    auto* field = new ui::TextField(textBgView());
    field->setFontSize(kFontSize);
    field->setFrame(false);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    field->setPlaceholder(QString::fromUtf8(placeholder));
    // Screen readers name the field by the label beside it.
    field->setAccessibleName(QString::fromUtf8(name));
    field->show();
    return field;
}

ui::TextField* VARQRetrieveViewController::phoneNumberTextField() {
    if (!phoneNumberTextField_) {
        phoneNumberTextField_ = makeField(account::kRetrievePhonePlaceholder, account::kAccountTitle);
        phoneNumberTextField_->setKeyboardType(ui::TextField::KeyboardType::NumberPad);
    }
    return phoneNumberTextField_;
}

ui::TextField* VARQRetrieveViewController::verifyCodeTextField() {
    if (!verifyCodeTextField_) {
        verifyCodeTextField_ = makeField(account::kRetrieveCodePlaceholder, account::kVerifyCodeTitle);
        verifyCodeTextField_->setSecureTextEntry(true);
    }
    return verifyCodeTextField_;
}

ui::TextField* VARQRetrieveViewController::passwordTextField() {
    if (!passwordTextField_) {
        passwordTextField_ = makeField(account::kRetrievePasswordPlaceholder, account::kNewPasswordTitle);
        passwordTextField_->setSecureTextEntry(true);
    }
    return passwordTextField_;
}

ui::Button* VARQRetrieveViewController::verifyCodeButton() {
    if (!verifyCodeButton_) {
        auto* button = new ui::Button(ui::Button::Type::Custom, textBgView());
        button->setTitle(QString::fromUtf8(account::kVerifyButton));
        button->setAccessibleName(QString::fromUtf8(account::kVerifyButton));
        button->setTitleColor(Qt::white);
        button->setFontSize(kFontSize);
        button->setBackgroundColor(palette::kBrandBlue);
        connect(button, &QAbstractButton::clicked, this, [this] { verifCodeButtonAction(); });
        button->show();
        verifyCodeButton_ = button;
    }
    return verifyCodeButton_;
}

ui::Button* VARQRetrieveViewController::submitButton() {
    if (!submitButton_) {
        view();
        auto* button = new ui::Button(ui::Button::Type::Custom, containerScrollView_->contentView());
        button->setTitle(QString::fromUtf8(account::kConfirmSubmitButton));
        button->setAccessibleName(QString::fromUtf8(account::kConfirmSubmitButton));
        button->setTitleColor(Qt::white);
        button->setFontSize(kFontSize);
        button->setCornerRadius(kSubmitRadius);
        button->setBackgroundColor(palette::kBrandBlue);
        connect(button, &QAbstractButton::clicked, this, [this] { submitButtonAction(); });
        button->show();
        submitButton_ = button;
    }
    return submitButton_;
}

void VARQRetrieveViewController::fillWithColor(QWidget* widget, const QColor& color) {
    // Inside a scroll view widgets paint the base role, which would stay white.
    widget->setBackgroundRole(QPalette::Window);
    QPalette palette = widget->palette();
    // Both roles get the colour, so the widget paints it whichever role it uses; without autoFill
    // the palette colour would not be painted at all.
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void VARQRetrieveViewController::endEditing() {
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
}

void VARQRetrieveViewController::showMessage(const QString& text, double seconds) {
    HudHelper::getInstance().showHudOnView(view(), text, seconds);
}

void VARQRetrieveViewController::verifCodeButtonAction() {
    logging::logger()->info("验证码");
    endEditing();
    const QString phone = phoneNumberTextField()->text();
    // Only the length is checked here, not that the text is all digits.
    if (phone.size() != account::kPhoneNumberLength) {
        showMessage(QString::fromUtf8(account::kInvalidMobile), account::kMessageSeconds);
        return;
    }
    // The countdown starts as soon as the length passes, ahead of the client check and of the
    // backend's answer.
    startVerifyCodeTimer();
    auto* client = backend::Client::defaultClient();
    if (!client) {
        showMessage(backend::Error::make(backend::Error::NetworkError).localizedDescription,
                    account::kMessageSeconds);
        return;
    }
    QPointer<VARQRetrieveViewController> self(this);
    client->requestPasswordResetWithSmsCode(phone, [self](bool succeeded, const backend::Error& error) {
        if (!self) return;
        // Success and failure both end in a message, and the countdown keeps running either way.
        self->showMessage(succeeded ? QString::fromUtf8(account::kVerifyCodeSent) : error.localizedDescription,
                          account::kMessageSeconds);
    });
}

void VARQRetrieveViewController::startVerifyCodeTimer() {
    // The countdown object is made once and reused; each start drives the code button.
    if (!countdown_) countdown_ = new SmsCodeCountdown(this);
    countdown_->startVerifyCodeTimer(verifyCodeButton());
}

void VARQRetrieveViewController::stopVerifyCodeTimer() {
    if (countdown_) countdown_->stopVerifyCodeTimer();
}

void VARQRetrieveViewController::submitButtonAction() {
    endEditing();
    // One reset at a time.
    if (isRequestRunning()) return;
    // Checks run in the order phone length, password, code, and only the first failure is shown,
    // so an empty code is reported only once the password is filled.
    const char* failure = nullptr;
    if (phoneNumberTextField()->text().size() != account::kPhoneNumberLength)
        failure = account::kInvalidMobile;
    else if (passwordTextField()->text().isEmpty())
        failure = account::kPasswordEmpty;
    else if (verifyCodeTextField()->text().isEmpty())
        failure = account::kVerifyCodeEmpty;
    if (failure) {
        showMessage(QString::fromUtf8(failure), account::kMessageSeconds);
        return;
    }
    // On completion the screen is dismissed through its navigation controller, if it has one.
    PasswordResetSubmission::send(this, phoneNumberTextField()->text(), verifyCodeTextField()->text(),
                                  passwordTextField()->text(), [this] {
        if (auto* stack = navigationController()) stack->dismissViewController(true);
    });
}

}  // namespace mirvale
