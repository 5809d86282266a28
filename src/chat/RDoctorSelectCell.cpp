#include "chat/RDoctorSelectCell.h"

#include <cmath>

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

RDoctorSelectCell::RDoctorSelectCell(QWidget* parent)
    : DoctorSummaryCell(QString::fromUtf8(consulttexts::kDoctorCellIdentifier), kPortraitSize, 16, parent) {
    describeLabel_ = addLabel(kDescribeFontSize, palette::kTextGrey);
    describeLabel_->setNumberOfLines(0);
    describeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    awakeFromNib();
}

RDoctorSelectCell::~RDoctorSelectCell() = default;

void RDoctorSelectCell::awakeFromNib() {
    describeLabel_->setMaximumWidth(describeWidth(ui::Screen::logicalSize().width()));
}

int RDoctorSelectCell::describeWidth(int screenWidth) { return screenWidth - kTextLeft - kRightMargin; }

QFont RDoctorSelectCell::describeFont() {
    QFont font;
    font.setPixelSize(kDescribeFontSize);
    return font;
}

int RDoctorSelectCell::rowHeight(const QString& description, int screenWidth) {
    const int text = ui::Label::textHeight(description, describeFont(), describeWidth(screenWidth));
    const int content = std::max(15 + kPortraitSize + 15, kDescribeTop + text + 12);
    return content + 1;
}

void RDoctorSelectCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const int textWidth = describeWidth(w);
    portraitImageView()->setGeometry(15, 15, kPortraitSize, kPortraitSize);
    // Name, department and title share the first line, each as wide as its text.
    int x = kTextLeft;
    for (ui::Label* l : {nameLabel(), departmentLabel(), positionLabel()}) {
        const int width = std::min(l->sizeHint().width(), std::max(0, w - kRightMargin - x));
        l->setGeometry(x, 15, width, 20);
        x += width + 10;
    }
    locationLabel()->setGeometry(kTextLeft, 39, textWidth, 18);
    const int text = ui::Label::textHeight(describeLabel_->text(), describeFont(), textWidth);
    describeLabel_->setGeometry(kTextLeft, kDescribeTop, textWidth, text);
}

}  // namespace mirvale
