#pragma once

#include <QPointer>

#include "ui/TableViewCell.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"


namespace mirvale {

// The form row of the sign-in, registration and password-reset screens: a
// title, the value field and the SMS-code button. The screens remove or
// hide what a row does not need; the field stretches into the room left.
class RRegisterCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit RRegisterCell(QWidget* parent = nullptr);
    ~RRegisterCell() override;

    ui::Label* tipLabel() const { return tipLabel_; }
    ui::TextField* contentTextField() const { return contentTextField_; }
    // Null once a screen has removed the button.
    ui::Button* verifyButton() const { return verifyButton_; }

    // A form row: not selectable, its title beside the field and its hint in
    // the field, both readable by screen readers under the title.
    void setFormRow(const QString& title, const QString& placeholder);

    static constexpr int kVerifyButtonRadius = 5;

private:
    void awakeFromNib();

    QPointer<ui::Label> tipLabel_;
    QPointer<ui::TextField> contentTextField_;
    QPointer<ui::Button> verifyButton_;
};

}  // namespace mirvale
