#include "patientside/VARQChoseHospitalTableViewCell.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

// The level: white text on a blue rounded badge.
class VARQChoseHospitalTableViewCell::Badge : public ui::Label {
public:
    using ui::Label::Label;

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
            p.fillPath(path, palette::kBrandBlue);
        }
        ui::Label::paintEvent(event);
    }
};

VARQChoseHospitalTableViewCell::VARQChoseHospitalTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : ui::TableViewCell(Style::Default, reuseIdentifier, parent) {
    hospitalNameLabel_ = new ui::Label(contentView());
    rateLabel_ = new Badge(contentView());
    locationLabel_ = new ui::Label(contentView());
    awakeFromNib();
}

int VARQChoseHospitalTableViewCell::scaled(int size) {
    return int(std::ceil(ui::Screen::logicalSize().width() * double(size) / 320.0));
}

int VARQChoseHospitalTableViewCell::nameWidth() const {
    // The name wraps at the screen's width less the area column.
    return ui::Screen::logicalSize().width() - kMargin - kRightColumn;
}

void VARQChoseHospitalTableViewCell::awakeFromNib() {
    hospitalNameLabel_->setFontSize(scaled(15));
    hospitalNameLabel_->setNumberOfLines(0);
    hospitalNameLabel_->setTextColor(palette::kTextDark);
    rateLabel_->setFontSize(scaled(13));
    rateLabel_->setTextColor(Qt::white);
    rateLabel_->setAlignment(Qt::AlignCenter);
    locationLabel_->setFontSize(scaled(13));
    locationLabel_->setTextColor(palette::kTextGrey);
    locationLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void VARQChoseHospitalTableViewCell::setHospital(const QString& name, const QString& level, const QString& area) {
    hospitalNameLabel_->setText(name);
    hospitalNameLabel_->setAccessibleName(name);
    rateLabel_->setText(level);
    rateLabel_->setAccessibleName(level);
    rateLabel_->setVisible(!level.isEmpty());
    locationLabel_->setText(area);
    locationLabel_->setAccessibleName(area);
    setAccessibleName(QStringList{name, level, area}.join(QLatin1Char(' ')).simplified());
    placeLabels(width() > 0 ? width() : ui::Screen::logicalSize().width());
}

int VARQChoseHospitalTableViewCell::fittingHeight() const {
    const int name = ui::Label::textHeight(hospitalNameLabel_->text(), hospitalNameLabel_->font(), nameWidth());
    const int badge = QFontMetrics(rateLabel_->font()).height() + 4;
    return kMargin + name + kGap + badge + kMargin + 1;
}

void VARQChoseHospitalTableViewCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    placeLabels(width());
}

void VARQChoseHospitalTableViewCell::placeLabels(int width) {
    const int name = ui::Label::textHeight(hospitalNameLabel_->text(), hospitalNameLabel_->font(), nameWidth());
    hospitalNameLabel_->setGeometry(kMargin, kMargin, nameWidth(), name);
    const QFontMetrics badgeFont(rateLabel_->font());
    const int badgeHeight = badgeFont.height() + 4;
    rateLabel_->setGeometry(kMargin, kMargin + name + kGap,
                            badgeFont.horizontalAdvance(rateLabel_->text()) + 2 * kBadgePadding, badgeHeight);
    locationLabel_->setGeometry(width - kRightColumn, 0, kRightColumn - kMargin, height());
}

}  // namespace mirvale
