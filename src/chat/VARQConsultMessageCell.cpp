#include "chat/VARQConsultMessageCell.h"

#include "chat/VARQConsultTimeText.h"
#include "shell/Palette.h"

namespace mirvale {

VARQConsultMessageCell::VARQConsultMessageCell(const QString& reuseIdentifier, QWidget* parent)
    : ui::TableViewCell(Style::Default, reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    setSeparator(false, 0);
    setBackgroundColor(palette::kScreenGrey);
    timeLabel_ = new ui::Label(contentView());
    timeLabel_->setFontSize(12);
    timeLabel_->setAlignment(Qt::AlignCenter);
    timeLabel_->setTextColor(palette::kHintGrey);
    iconView_ = new ui::ImageView(contentView());
    iconView_->setCornerRadius(18);
    chatBGView_ = new VARQConsultBubbleView(contentView());
    chatBGView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    chatLabel_ = new ui::Label(contentView());
    chatLabel_->setFontSize(15);
    chatLabel_->setTextColor(kTextColor);
    chatLabel_->setNumberOfLines(0);
    chatLabel_->setLineSpacing(1);
    chatLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

VARQConsultMessageCell::~VARQConsultMessageCell() = default;

void VARQConsultMessageCell::setShouldShowTime(bool show) {
    shouldShowTime_ = show;
    layoutSubviews();
}

void VARQConsultMessageCell::setModel(const std::shared_ptr<VARQConsultDetailModel>& model) {
    model_ = model;
    layoutSubviews();
}

QString VARQConsultMessageCell::stringWithTime(qint64 milliseconds) {
    return VARQConsultTimeText::stringWithTime(milliseconds);
}

void VARQConsultMessageCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layoutSubviews();
}

void VARQConsultMessageCell::layoutTime(const QRectF& frame) {
    timeLabel_->setGeometry(frame.toAlignedRect());
    timeLabel_->setText(shouldShowTime_ ? stringWithTime(model_->createTime) : QString());
    timeLabel_->setAccessibleName(timeLabel_->text());
    timeLabel_->setVisible(shouldShowTime_);
}

}  // namespace mirvale
