#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui/AlertController.h"
#include "ui/ViewAttachments.h"

namespace ui {

class AlertView;

// Told which button of an alert view was pressed: the cancel button is 0
// when there is one, the others follow in the order they were added.
class AlertViewDelegate : public Attachable {
public:
    virtual void alertViewClickedButtonAtIndex(AlertView& alertView, int buttonIndex) = 0;
};

// The older alert of the phone system: buttons by index and a delegate,
// shown through the toolkit's AlertController.
class AlertView : public QObject {
    Q_OBJECT
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, QObject* parent = nullptr);
    ~AlertView() override;

    QString title() const { return title_; }
    QString message() const { return message_; }
    // Not owned; unset by itself when the delegate goes.
    AlertViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AlertViewDelegate* delegate);
    // Returns the new button's index.
    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    QString buttonTitleAtIndex(int index) const { return buttons_.value(index); }
    // -1 without a cancel button.
    int cancelButtonIndex() const { return cancelIndex_; }

    // Shows it over the main window's top screen; without an owner it then
    // belongs to the alert on show.
    void show();
    // As the user's press of the button, whether or not it is on show.
    void clickButtonAtIndex(int index);
    AlertController* alertController() const { return shown_; }

private:
    QString title_;
    QString message_;
    AlertViewDelegate* delegate_ = nullptr;
    QStringList buttons_;
    int cancelIndex_ = -1;
    QPointer<AlertController> shown_;
};

}  // namespace ui
