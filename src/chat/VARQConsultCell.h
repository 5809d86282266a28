#pragma once

#include <QPointer>
#include <QString>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// One row of the consultation menu.
struct VARQConsultCellModel {
    QString imageName;
    QString titleText;
    QString contentText;
};

// A row of the consultation menu: the row's picture, its title and a line under it.
class VARQConsultCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kImageSize = 60;
    static constexpr int kImageRadius = 5;

    explicit VARQConsultCell(QWidget* parent = nullptr);
    ~VARQConsultCell() override;

    QString imageName() const { return imageName_; }
    void setImageName(const QString& name);
    QString titleText() const { return titleText_; }
    void setTitleText(const QString& text);
    QString contentText() const { return contentText_; }
    void setContentText(const QString& text);

    ui::ImageView* consultImageView() const { return consultImageView_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* detailLabel() const { return detailLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void layoutSubviews();

    QString imageName_;
    QString titleText_;
    QString contentText_;
    QPointer<ui::ImageView> consultImageView_;
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Label> detailLabel_;
};

}  // namespace mirvale
