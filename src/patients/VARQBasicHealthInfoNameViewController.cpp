/*
 * The name editor's screen. viewDidLoad builds a white strip holding one text field and gives it
 * the focus, the first layout puts value_ into the field, and the right bar button reports the
 * typed name and pops the editor. Each getter creates its view on first call and caches it in a
 * QPointer, so the getters can be called any number of times.
 */
#include "patients/VARQBasicHealthInfoNameViewController.h"

#include "patients/PatientsTexts.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQBasicHealthInfoNameViewController::VARQBasicHealthInfoNameViewController(QObject* parent)
    : VARQBaseViewController(parent) {}

VARQBasicHealthInfoNameViewController::~VARQBasicHealthInfoNameViewController() = default;

void VARQBasicHealthInfoNameViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kNameEditorTitle));
    addLeftBarButtonItem();
    addRightBarButtonItemWithText(QString::fromUtf8(patients::kHealthSubmit), std::nullopt);
    // Called only so the strip exists before the field is placed inside it.
    bgView();
    nicknameTextView()->becomeFirstResponder();
}

void VARQBasicHealthInfoNameViewController::viewWillLayoutSubviews() {
    VARQBaseViewController::viewWillLayoutSubviews();
    // The strip is resized on every layout to follow the screen's logical width.
    bgView()->setGeometry(0, 10, ui::Screen::logicalSize().width(), 40);
    // The name goes in once; a later layout must not undo what was typed.
    if (!filled_) {
        filled_ = true;
        nicknameTextView()->setText(value_);
    }
}

void VARQBasicHealthInfoNameViewController::viewWillDisappear(bool animated) {
    VARQBaseViewController::viewWillDisappear(animated);
    // This goes through the QPointer, not the getter, so leaving the screen never creates a field
    // just to close its keyboard.
    if (nicknameTextView_) nicknameTextView_->resignFirstResponder();
}

QWidget* VARQBasicHealthInfoNameViewController::bgView() {
    if (bgView_) return bgView_;
    auto* strip = new QWidget(view());
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    strip->setPalette(white);
    strip->setGeometry(0, 10, ui::Screen::logicalSize().width(), 40);
    strip->show();
    bgView_ = strip;
    return strip;
}

ui::TextField* VARQBasicHealthInfoNameViewController::nicknameTextView() {
    if (nicknameTextView_) return nicknameTextView_;
    auto* field = new ui::TextField(bgView());
    field->setGeometry(10, 5, ui::Screen::logicalSize().width() - 20, 30);
    field->setFontSize(15);
    field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    field->setAccessibleName(QString::fromUtf8(patients::kNameEditorTitle));
    field->show();
    nicknameTextView_ = field;
    return field;
}

void VARQBasicHealthInfoNameViewController::navigationRightButtonAction(QObject*) {
    nicknameTextView()->resignFirstResponder();
    const QString text = nicknameTextView()->text();
    // Without a delegate, any text, changed or not, just pops the editor.
    if (delegate_) {
        // An unchanged name is no answer: the editor stays for another try.
        if (text == value_) return;
        // A changed name is reported before the pop, so the delegate has it by the time the
        // previous screen shows again.
        delegate_->didFinishEditWhitNickname(text);
    }
    if (auto* stack = navigationController()) stack->popViewController(true);
}

}  // namespace mirvale
