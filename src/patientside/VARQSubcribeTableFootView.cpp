/*
 * Builds the booking form's footer: a grey strip holding one rounded white-titled submit button. A
 * click runs subcribe, which hands control to whatever callback the owner set, and resizeEvent
 * keeps the button centred vertically with a side margin.
 */
#include "patientside/VARQSubcribeTableFootView.h"

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

VARQSubcribeTableFootView::VARQSubcribeTableFootView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::kFormGrey);
    setPalette(pal);
    subcribeButon_ = new ui::Button(ui::Button::Type::Custom, this);
    subcribeButon_->setTitle(QString::fromUtf8(patientside::kSubmitButton));
    subcribeButon_->setTitleColor(Qt::white);
    subcribeButon_->setCornerRadius(kRadius);
    subcribeButon_->setAccessibleName(QString::fromUtf8(patientside::kSubmitButton));
    connect(subcribeButon_, &QAbstractButton::clicked, this, [this] { subcribe(); });
    // Only the height is fixed here; the button gets its place in resizeEvent, so it is placed
    // whenever the footer's size is set.
    resize(width(), kHeight);
}

void VARQSubcribeTableFootView::subcribe() {
    // With no callback set, a click does nothing.
    if (submitTheBooking_) submitTheBooking_();
}

void VARQSubcribeTableFootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At the 70 px height the 45 px button sits (70 - 45) / 2 = 12 px from the top, and it spans
    // the width less 15 px on each side.
    subcribeButon_->setGeometry(kMargin, (height() - kButtonHeight) / 2, width() - 2 * kMargin, kButtonHeight);
}

}  // namespace mirvale
