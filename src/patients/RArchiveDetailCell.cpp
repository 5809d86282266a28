#include "patients/RArchiveDetailCell.h"

#include <QFontMetrics>
#include <QtMath>

#include "shell/Palette.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace mirvale {

RArchiveDetailCell::RArchiveDetailCell()
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseId)),
      titleLabel_(new ui::Label(contentView())),
      departmentLabel_(new ui::Label(contentView())),
      descriptionLabel_(new ui::Label(contentView())) {
    titleLabel_->setFontSize(kTitleFont);
    titleLabel_->setTextColor(palette::kTextDark);
    departmentLabel_->setFontSize(kDetailFont);
    departmentLabel_->setTextColor(palette::kTextGrey);
    descriptionLabel_->setFontSize(kDetailFont);
    descriptionLabel_->setTextColor(palette::kTextGrey);
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int RArchiveDetailCell::descriptionWidth() {
    return ui::Screen::logicalSize().width() - kInset - kDescriptionRightInset;
}

void RArchiveDetailCell::setTexts(const QString& title, const QString& department, const QString& description) {
    titleLabel_->setText(title);
    titleLabel_->setAccessibleName(title);
    departmentLabel_->setText(department);
    departmentLabel_->setAccessibleName(department);
    descriptionLabel_->setText(description);
    descriptionLabel_->setAccessibleName(description);
    layOut();
}

int RArchiveDetailCell::heightForTexts(const QString& title, const QString& department, const QString& description) {
    // A cell filled with the same texts measures itself, so the row and the
    // cell shown in it always agree.
    RArchiveDetailCell cell;
    return cell.fittingHeightForTexts(title, department, description);
}

int RArchiveDetailCell::fittingHeightForTexts(const QString& title, const QString& department,
                                              const QString& description) {
    setTexts(title, department, description);
    const int textHeight = descriptionLabel_->heightForWidth(descriptionWidth());
    return kDescriptionTop + qMax(0, textHeight) + kBottomInset + 1;
}

void RArchiveDetailCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layOut();
}

void RArchiveDetailCell::layOut() {
    const QFontMetrics metrics(titleLabel_->font());
    const int titleWidth = qMin(metrics.horizontalAdvance(titleLabel_->text()) + 2, descriptionWidth() / 2);
    titleLabel_->setGeometry(kInset, kTitleTop, titleWidth, kTitleHeight);
    departmentLabel_->setGeometry(kInset + titleWidth + 4, kTitleTop, descriptionWidth() - titleWidth - 4,
                                  kTitleHeight);
    const int width = descriptionWidth();
    descriptionLabel_->setGeometry(kInset, kDescriptionTop, width,
                                   qMax(0, descriptionLabel_->heightForWidth(width)));
}

}  // namespace mirvale
