/*
 * Draws one calendar day from a CalendarDayModel. The label carries the day number or a holiday
 * text, a blue square behind it marks the selection, and the cell background turns grey for days
 * that cannot be booked. setModel resets the text colour and then picks visibility and colours by
 * style, so a reused cell keeps nothing from the day it showed before.
 */
#include "patientside/CalendarDayCell.h"

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

CalendarDayCell::CalendarDayCell(QWidget* parent)
    : ui::CollectionViewCell(QString::fromUtf8(patientside::kDayCellId), parent) {
    initView();
}

void CalendarDayCell::initView() {
    imgview_ = new ui::ImageView(contentView());
    imgview_->setBackgroundColor(palette::kBrandBlue);
    imgview_->hide();
    day_lab_ = new ui::Label(contentView());
    day_lab_->setAlignment(Qt::AlignCenter);
    day_lab_->setFontSize(kFontSize);
    day_lab_->setTextColor(Qt::black);
}

void CalendarDayCell::resizeEvent(QResizeEvent* event) {
    ui::CollectionViewCell::resizeEvent(event);
    const int side = width();
    // The square sits kSquareInset inside every edge: a 50 by 50 cell gets a 40 by 40 square at
    // (5, 5), while the label fills the whole cell.
    imgview_->setGeometry(kSquareInset, kSquareInset, side - 2 * kSquareInset, height() - 2 * kSquareInset);
    day_lab_->setGeometry(0, 0, side, height());
}

void CalendarDayCell::setModel(const CalendarDayModel& model) {
    day_lab_->setTextColor(Qt::black);
    const QString number = QString::number(model.day);
    const QString shown = model.holiday.isEmpty() ? number : model.holiday;
    switch (model.style) {
    case 0:
        hidden_YES();
        setBackgroundColor(Qt::white);
        break;
    case 1:
        hidden_NO();
        day_lab_->setText(shown);
        imgview_->hide();
        setBackgroundColor(kUnavailableGrey);
        break;
    case 2:
    case 3:
        hidden_NO();
        day_lab_->setText(shown);
        today(shown);
        imgview_->hide();
        setBackgroundColor(Qt::white);
        break;
    case 4:
        hidden_NO();
        // A selected day shows its number even when a holiday text is set, in white over the
        // square.
        day_lab_->setText(number);
        day_lab_->setTextColor(Qt::white);
        imgview_->show();
        setBackgroundColor(Qt::white);
        break;
    default:
        break;
    }
    // Screen readers read what shows; the date itself goes in the description.
    const QString name = model.style == 0 ? QString() : day_lab_->text();
    day_lab_->setAccessibleName(name);
    setAccessibleName(name);
    setAccessibleDescription(model.toString());
}

void CalendarDayCell::today(const QString& text) {
    if (text == QString::fromUtf8(patientside::kToday)) day_lab_->setTextColor(palette::kBrandBlue);
}

// Hides both the label and the square; hidden_NO shows only the label, so each style must set the
// square itself.
void CalendarDayCell::hidden_YES() {
    day_lab_->hide();
    imgview_->hide();
}

void CalendarDayCell::hidden_NO() { day_lab_->show(); }

}  // namespace mirvale
