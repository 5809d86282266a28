#pragma once

#include <QPointer>

class QHBoxLayout;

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

    // The start every row of the booking form shares: its icon, then its
    // title in dark text, laid out across `content` with `rightMargin` left
    // at the end and the title taking `titleStretch`.
    static QHBoxLayout* iconAndTitleRow(QWidget* content, int rightMargin, int titleStretch, ui::ImageView** icon,
                                        ui::Label** title);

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
