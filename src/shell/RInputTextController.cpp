/*
 * Screen for editing one short value. viewDidLoad places the lazily built field in the view with
 * content_ and adds the back and save buttons. On save, the text's UTF-16 length is checked
 * against validCount_ as a minimum and totalCount_ as a maximum. Text that passes goes to
 * contentBlock_ and the screen pops, animated. Any other text keeps the screen open under a HUD
 * that names the problem.
 */
#include "shell/RInputTextController.h"

#include <QGuiApplication>
#include <QInputMethod>

#include "shell/HudHelper.h"
#include "shell/ShellTexts.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace mirvale {

// Set at construction so the bottom bar is hidden whenever the screen is pushed.
RInputTextController::RInputTextController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

void RInputTextController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    textField()->setParent(view());
    textField()->show();
    textField()->setText(content_);
    addLeftBarButtonItem();
    addRightBarButtonItemWithText(QString::fromUtf8(shell::kSaveButton), std::nullopt);
}

// Built on the first call and kept after that. The placeholder and accessible name take the title
// at that moment, so later title changes do not reach them.
ui::TextField* RInputTextController::textField() {
    if (!textField_) {
        textField_ = new ui::TextField;
        textField_->setGeometry(0, 0, ui::Screen::logicalSize().width(), kFieldHeight);
        textField_->setPlaceholder(QString::fromUtf8(shell::kPleaseEnter).arg(title()));
        textField_->setAccessibleName(title());
        textField_->setAlignment(Qt::AlignCenter);
        textField_->setFontSize(kFontSize);
        textField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; }"));
    }
    return textField_;
}

void RInputTextController::navigationRightButtonAction(QObject*) {
    // Ending the editing takes what an input method is still composing into
    // the text, as the keyboard closing does.
    if (textField_ && textField_->hasFocus()) QGuiApplication::inputMethod()->commit();
    if (textField_) textField_->clearFocus();
    // Without a field, the text is empty and so fails as too short.
    const QString text = textField_ ? textField_->text() : QString();
    const auto length = static_cast<quint64>(text.size());
    // With totalCount_ 10 and validCount_ 2, "abc" (3 units) passes and 11 units is too long. An
    // empty text is always too short, even when validCount_ is 0.
    const bool tooLong = totalCount_ != 0 && length > static_cast<quint64>(totalCount_);
    const bool tooShort = text.isEmpty() || length < static_cast<quint64>(validCount_);
    if (!tooLong && !tooShort) {
        if (contentBlock_) contentBlock_(text);
        if (auto* stack = navigationController()) stack->popViewController(true);
        return;
    }
    // A text over the maximum gets the maximum-length message; every other failure asks for input
    // again.
    const QString message =
        tooLong ? QString::fromUtf8(shell::kMaximumLength).arg(title()).arg(totalCount_)
                : QString::fromUtf8(shell::kPleaseEnter).arg(title());
    HudHelper::getInstance().showHudOnView(view(), message, kMessageSeconds);
}

}  // namespace mirvale
