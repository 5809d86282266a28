/*
 * Builds the detail header: the order number on the left and a status badge on the right, above a
 * blue band with three step marks, their captions and two connecting lines. Everything starts as
 * an open step, and the detail controller later swaps images through the accessors. Both
 * setStatusText and resizeEvent run placeSubviews, because the badge's width follows its text.
 */
#include "patientside/VARQSubscribeDetailViewHeadView.h"

#include <QFontMetrics>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"

namespace mirvale {

VARQSubscribeDetailViewHeadView::VARQSubscribeDetailViewHeadView(QWidget* parent) : QWidget(parent) {
    // In a table the inherited role would be the table's own colour.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    orderNumber_ = new ui::Label(this);
    orderNumber_->setFontSize(15);
    orderNumber_->setTextColor(palette::kTextDark);
    status_ = new StatusBadgeLabel(this);
    status_->setFontSize(14);
    progressImgView_ = new QWidget(this);
    progressImgView_->setBackgroundRole(QPalette::Window);
    progressImgView_->setAutoFillBackground(true);

    const auto mark = [this](const char* image) {
        auto* view = new ui::ImageView(ui::Image::named(QString::fromUtf8(image)), progressImgView_);
        // The view's name starts as its image's name, and the controller renames it whenever it
        // swaps the image.
        view->setObjectName(QString::fromUtf8(image));
        view->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
        return view;
    };
    const auto caption = [this](const char* text) {
        auto* label = new ui::Label(QString::fromUtf8(text), progressImgView_);
        label->setFontSize(13);
        label->setTextColor(Qt::white);
        label->setAlignment(Qt::AlignCenter);
        label->setAccessibleName(QString::fromUtf8(text));
        return label;
    };
    // Before a status is applied every step is open.
    line_1_ = mark(patientside::kLineOpen);
    line_2_ = mark(patientside::kLineOpen);
    // The lines stretch to their frames, while the marks keep their aspect ratio.
    line_1_->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
    line_2_->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
    commitImg_ = mark(patientside::kStepOpenMark);
    successImg_ = mark(patientside::kStepOpenMark);
    completeImg_ = mark(patientside::kStepOpenMark);
    commitSubscribe_ = caption(patientside::kStepCommitted);
    successSubscribe_ = caption(patientside::kStepBooked);
    complete_ = caption(patientside::kStepDone);
    // The band and badge colours are set here, so both views must already exist.
    awakeFromNib();
}

VARQSubscribeDetailViewHeadView::~VARQSubscribeDetailViewHeadView() = default;

void VARQSubscribeDetailViewHeadView::awakeFromNib() {
    QPalette blue = progressImgView_->palette();
    blue.setColor(QPalette::Window, palette::kBrandBlue);
    progressImgView_->setPalette(blue);
    status_->setFillColor(palette::kBrandBlue);
}

void VARQSubscribeDetailViewHeadView::setStatusText(const QString& text) {
    status_->setText(text);
    status_->setAccessibleName(text);
    placeSubviews();
}

void VARQSubscribeDetailViewHeadView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSubviews();
}

void VARQSubscribeDetailViewHeadView::placeSubviews() {
    const int w = width();
    // There are 8 px on each side of the text; a 42 px text gives a 58 px badge at x = w - 73.
    const int badgeWidth = QFontMetrics(status_->font()).horizontalAdvance(status_->text()) + 16;
    status_->setGeometry(w - 15 - badgeWidth, 12, badgeWidth, 26);
    // The number ends at w - 30 - badgeWidth, which leaves a 15 px gap before the badge.
    orderNumber_->setGeometry(15, 12, w - 45 - badgeWidth, 26);
    progressImgView_->setGeometry(0, kBandTop, w, kHeight - kBandTop);
    // Three steps at a sixth, a half and five sixths of the width.
    const int centres[] = {w / 6, w / 2, 5 * w / 6};
    const int markTop = 22;
    ui::ImageView* marks[] = {commitImg_, successImg_, completeImg_};
    ui::Label* captions[] = {commitSubscribe_, successSubscribe_, complete_};
    for (int i = 0; i < 3; ++i) {
        marks[i]->setGeometry(centres[i] - kMarkSide / 2, markTop, kMarkSide, kMarkSide);
        // Each caption spans a third of the width less 8, centred under its mark; at w = 360 the
        // first starts at 4 and is 112 px wide.
        captions[i]->setGeometry(centres[i] - w / 6 + 4, markTop + kMarkSide + 14, w / 3 - 8, 20);
    }
    // Each 3 px line runs from 6 px past one mark's edge to 6 px before the next, level with the
    // marks' middles; at w = 360 it is 120 - kMarkSide - 12 px long.
    line_1_->setGeometry(centres[0] + kMarkSide / 2 + 6, markTop + kMarkSide / 2 - 1, centres[1] - centres[0] - kMarkSide - 12, 3);
    line_2_->setGeometry(centres[1] + kMarkSide / 2 + 6, markTop + kMarkSide / 2 - 1, centres[2] - centres[1] - kMarkSide - 12, 3);
}

}  // namespace mirvale
