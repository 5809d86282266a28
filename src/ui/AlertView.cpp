#include "ui/AlertView.h"

#include "ui/AlertController.h"

namespace ui {

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, QObject* parent)
    : QObject(parent), title_(title), message_(message) {
    setDelegate(delegate);
    if (!cancelButtonTitle.isEmpty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
}

AlertView::~AlertView() { setDelegate(nullptr); }

void AlertView::setDelegate(AlertViewDelegate* delegate) { attachTo(this, delegate_, delegate); }

int AlertView::addButtonWithTitle(const QString& title) {
    buttons_ << title;
    return int(buttons_.size()) - 1;
}

void AlertView::show() {
    auto* alert = new AlertController(title_, message_);
    QPointer<AlertView> self(this);
    for (int i = 0; i < buttons_.size(); ++i) {
        alert->addAction(buttons_[i], i == cancelIndex_ ? AlertAction::Style::Cancel : AlertAction::Style::Default,
                         [self, i] {
                             if (self) self->clickButtonAtIndex(i);
                         });
    }
    shown_ = alert;
    // An alert view nobody owns lives as long as the alert on show.
    if (!parent()) setParent(alert);
    alert->show(true);
}

void AlertView::clickButtonAtIndex(int index) {
    if (delegate_) delegate_->alertViewClickedButtonAtIndex(*this, index);
}

}  // namespace ui
