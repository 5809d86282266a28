#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A choice row of the booking form: icon, title, and the value chosen on the right.
class VARQSubscribeTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kIconSide = 22;
    static constexpr int kFontSize = 15;

    explicit VARQSubscribeTableViewCell(QWidget* parent = nullptr);

    ui::ImageView* headImg() const { return headImg_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* nameLabel() const { return nameLabel_; }
    // Title, icon and value; the row reads as "title value".
    void setRow(const QString& title, const QString& imageName, const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideValue();

    QString value_;
    QPointer<ui::ImageView> headImg_;
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Label> nameLabel_;
};

}  // namespace mirvale
