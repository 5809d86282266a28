#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A row of the personal information editor: the title at the leading edge,
// then the value's text or, on the head-image row, the image.
class RPersonalInfomationCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RPersonalInfomationCellID";
    static constexpr int kPortraitSide = 50;
    static constexpr int kPortraitRadius = 3;
    static constexpr int kTitleWidth = 140;
    static constexpr int kFontSize = 15;

    explicit RPersonalInfomationCell(QWidget* parent = nullptr);
    ~RPersonalInfomationCell() override;

    ui::Label* tipLabel() const { return tipLabel_; }
    ui::Label* contentLabel() const { return contentLabel_; }
    ui::ImageView* portraitImageView() const { return portraitImageView_; }

private:
    void awakeFromNib();

    QPointer<ui::Label> tipLabel_;
    QPointer<ui::Label> contentLabel_;
    QPointer<ui::ImageView> portraitImageView_;
};

}  // namespace mirvale
