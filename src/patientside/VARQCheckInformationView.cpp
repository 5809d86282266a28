#include "patientside/VARQCheckInformationView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

VARQCheckInformationView::VARQCheckInformationView(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    title_ = new ui::Label(this);
    title_->setGeometry(0, 12, kWidth, 30);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFontSize(17);
    title_->setText(QString::fromUtf8(patientside::kSheetTitle));
    title_->setAccessibleName(title_->text());
    date_ = addLine(0, patientside::kSheetDate);
    doctor_ = addLine(1, patientside::kSheetDoctor);
    hospital_ = addLine(2, patientside::kSheetHospital);
    patient_ = addLine(3, patientside::kSheetPatient);
    tel_ = addLine(4, patientside::kSheetTel);
    idCard_ = addLine(5, patientside::kSheetIdCard);

    cancel_ = new ui::Button(ui::Button::Type::Custom, this);
    cancel_->setTitle(QString::fromUtf8(patientside::kSheetCancel));
    cancel_->setAccessibleName(QString::fromUtf8(patientside::kSheetCancel));
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancleAction(); });
    confirm_ = new ui::Button(ui::Button::Type::Custom, this);
    confirm_->setTitle(QString::fromUtf8(patientside::kSheetConfirm));
    confirm_->setAccessibleName(QString::fromUtf8(patientside::kSheetConfirm));
    connect(confirm_, &QAbstractButton::clicked, this, [this] { confirmAction(); });
    awakeFromNib();
}

void VARQCheckInformationView::awakeFromNib() {
    title_->setTextColor(palette::kBrandBlue);
    cancel_->setBackgroundColor(Qt::white);
    cancel_->setTitleColor(Qt::black);
    confirm_->setBackgroundColor(Qt::white);
    confirm_->setTitleColor(palette::kBrandBlue);
}

ui::Label* VARQCheckInformationView::addLine(int index, const char* caption) {
    const int y = 52 + index * kLineHeight;
    auto* name = new ui::Label(this);
    name->setGeometry(20, y, 90, kLineHeight);
    name->setFontSize(15);
    name->setTextColor(palette::kTextGrey);
    name->setText(QString::fromUtf8(caption));
    name->setAccessibleName(name->text());
    auto* value = new ui::Label(this);
    value->setGeometry(110, y, kWidth - 130, kLineHeight);
    value->setFontSize(15);
    value->setTextColor(palette::kTextDark);
    return value;
}

void VARQCheckInformationView::setLine(ui::Label* line, const QString& value) {
    if (!line) return;
    line->setText(value);
    line->setAccessibleName(value);
}

void VARQCheckInformationView::cancleAction() {
    if (cancelAction_) cancelAction_();
}

void VARQCheckInformationView::confirmAction() {
    if (confirmAction_) confirmAction_();
}

void VARQCheckInformationView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(card, Qt::white);
    // Rules above the buttons and between them.
    p.setPen(QPen(kRuleGrey, 1));
    const int top = height() - kButtonHeight;
    p.drawLine(QPointF(0, top + 0.5), QPointF(width(), top + 0.5));
    p.drawLine(QPointF(width() / 2.0, top), QPointF(width() / 2.0, height()));
}

void VARQCheckInformationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    title_->setGeometry(0, 12, width(), 30);
    const QPointer<ui::Label> values[] = {date_, doctor_, hospital_, patient_, tel_, idCard_};
    for (const auto& value : values) {
        QRect frame = value->geometry();
        frame.setWidth(std::max(0, width() - 130));
        value->setGeometry(frame);
    }
    // The buttons stop short of the rounded corners below them.
    const int top = height() - kButtonHeight + 1;
    cancel_->setGeometry(kRadius, top, width() / 2 - kRadius, kButtonHeight - kRadius);
    confirm_->setGeometry(width() / 2 + 1, top, width() - width() / 2 - 1 - kRadius, kButtonHeight - kRadius);
}

void VARQCheckInformationView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit tapped();
}

}  // namespace mirvale
