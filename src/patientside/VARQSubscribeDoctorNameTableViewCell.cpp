/*
 * Lays out the doctor-name row of the booking form as one borderless text field on a white
 * background, filling the row's width. After the layout is built, the font is scaled to the screen
 * width.
 */
#include "patientside/VARQSubscribeDoctorNameTableViewCell.h"

#include <QHBoxLayout>

#include <cmath>

#include "patientside/PatientSideTexts.h"
#include "ui/Window.h"

namespace mirvale {

VARQSubscribeDoctorNameTableViewCell::VARQSubscribeDoctorNameTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(patientside::kDoctorNameCellId), parent) {
    auto* row = new QHBoxLayout(contentView());
    // The left margin of 47 is 15 + 22 + 10: the margin, icon side and spacing used by
    // iconAndTitleRow. The typed name therefore starts where the titles of the other rows start.
    row->setContentsMargins(47, 0, 15, 0);
    inputDoctorNameTF_ = new ui::TextField;
    inputDoctorNameTF_->setFrame(false);
    QPalette fieldPalette = inputDoctorNameTF_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    inputDoctorNameTF_->setPalette(fieldPalette);
    inputDoctorNameTF_->setPlaceholder(QString::fromUtf8(patientside::kDoctorNamePlaceholder));
    inputDoctorNameTF_->setAccessibleName(QString::fromUtf8(patientside::kDoctorNameName));
    row->addWidget(inputDoctorNameTF_, 1);
    setSelectionStyle(SelectionStyle::None);
    // This runs last because awakeFromNib uses the field created above.
    awakeFromNib();
}

void VARQSubscribeDoctorNameTableViewCell::awakeFromNib() {
    // The font is 15 on a 320-wide screen and grows with the width, rounded up. For example, a
    // 375-wide screen gives 15 * 375 / 320 = 17.58, which becomes 18.
    inputDoctorNameTF_->setFontSize(int(std::ceil(15.0 * ui::Screen::logicalSize().width() / 320.0)));
}

}  // namespace mirvale
