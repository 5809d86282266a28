/*
 * Builds a month header: a centred title label, previous and next buttons that call the
 * goPreviousMonth_ and goNextMonth_ callbacks when these are set, and a row of seven weekday
 * labels whose width scales with the screen. The previous button starts disabled. The next button
 * is placed again on every resize because it hangs off the right edge.
 */
#include "patientside/CalendarMonthHeaderView.h"

#include <QFont>

#include <cmath>

#include "patientside/PatientSideTexts.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

CalendarMonthHeaderView::CalendarMonthHeaderView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setup();
}

void CalendarMonthHeaderView::setup() {
    setObjectName(QString::fromUtf8(patientside::kMonthHeaderId));
    const int screenWidth = ui::Screen::logicalSize().width();
    // Clipped to its own frame (what a widget always is).
    masterLabel_ = new ui::Label(this);
    masterLabel_->setGeometry(10, 10, 300, 30);
    masterLabel_->setAlignment(Qt::AlignCenter);
    masterLabel_->setFont(QFont(QStringLiteral("HelveticaNeue"), 17));
    masterLabel_->setTextColor(kTitleColor);

    previousButton_ = new ui::Button(ui::Button::Type::Custom, this);
    previousButton_->setGeometry(10, 0, 60, 30);
    previousButton_->setImage(ui::Image::named(QString::fromUtf8(patientside::kHeaderButtonImage)));
    previousButton_->setAccessibleName(QString::fromUtf8(patientside::kPreviousMonth));
    previousButton_->setEnabled(false);
    connect(previousButton_, &QAbstractButton::clicked, this, [this] {
        if (goPreviousMonth_) goPreviousMonth_();
    });

    goNextButton_ = new ui::Button(ui::Button::Type::Custom, this);
    goNextButton_->setGeometry(width() - 70, 0, 60, 30);
    goNextButton_->setImage(ui::Image::named(QString::fromUtf8(patientside::kHeaderButtonImage)));
    goNextButton_->setAccessibleName(QString::fromUtf8(patientside::kNextMonth));
    connect(goNextButton_, &QAbstractButton::clicked, this, [this] {
        if (goNextMonth_) goNextMonth_();
    });

    // Column width scales from 40 points on a 320-wide screen: a 375-wide screen gives
    // ceil(46.875) = 47, so the labels start at 5, 57, 109 and so on.
    const int c = int(std::ceil(screenWidth * 40.0 / 320.0));
    for (int i = 0; i < 7; ++i) {
        auto* label = new ui::Label(this);
        label->setGeometry(5 + i * (c + 5), 45, c, 20);
        label->setFont(QFont(QStringLiteral("HelveticaNeue-Light"), 15));
        label->setAlignment(Qt::AlignCenter);
        // Columns 0 and 6, the two ends of the week, take the weekend colour.
        label->setTextColor(i == 0 || i == 6 ? kWeekendColor : kTitleColor);
        dayLabels_[i] = label;
    }
    QStringList names;
    for (const char* name : patientside::kHeaderDayNames) names << QString::fromUtf8(name);
    updateWithDayNames(names);
}

void CalendarMonthHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    goNextButton_->setGeometry(width() - 70, 0, 60, 30);
}

void CalendarMonthHeaderView::updateWithDayNames(const QStringList& names) {
    // With fewer than seven names, the remaining labels stay as they were; extra names are
    // ignored.
    for (int i = 0; i < 7 && i < names.size(); ++i) {
        dayLabels_[i]->setText(names[i]);
        dayLabels_[i]->setAccessibleName(names[i]);
    }
}

}  // namespace mirvale
