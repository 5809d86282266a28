/*
 * Lays out an order row: three caption labels (time, doctor, hospital) with value labels beside
 * them, and a status badge at the top right. The constructor makes all seven labels, and
 * awakeFromNib then gives them one scaled font size. Positions are recomputed on every resize by
 * layoutSubviews, and the badge width comes from boundingWidthWithLabelText.
 */
#include "patientside/VARQPersonalCenterMySubscribeTableViewCell.h"

#include <QFontMetricsF>

#include <cmath>

#include "patientside/PatientSideMetrics.h"
#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

VARQPersonalCenterMySubscribeTableViewCell::VARQPersonalCenterMySubscribeTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    // Captions get fixed text and an accessible name. Value labels are made with nullptr and stay
    // empty until the controller fills them.
    const auto label = [this](const char* text, const QColor& colour) {
        auto* made = new ui::Label(contentView());
        made->setTextColor(colour);
        if (text) {
            made->setText(QString::fromUtf8(text));
            made->setAccessibleName(made->text());
        }
        return made;
    };
    timeLAbel_ = label(patientside::kTimeCaption, palette::kTextGrey);
    doctorLabel_ = label(patientside::kDoctorCaption, palette::kTextGrey);
    hospitalLabel_ = label(patientside::kHospitalCaption, palette::kTextGrey);
    time_ = label(nullptr, palette::kTextDark);
    doctor_ = label(nullptr, palette::kTextDark);
    hospital_ = label(nullptr, palette::kTextDark);
    reminderLabel_ = new StatusBadgeLabel(contentView());
    // Called last because it sets the font on each of the seven labels, so all of them must exist.
    awakeFromNib();
}

VARQPersonalCenterMySubscribeTableViewCell::~VARQPersonalCenterMySubscribeTableViewCell() = default;

void VARQPersonalCenterMySubscribeTableViewCell::awakeFromNib() {
    const int size = PatientSideMetrics::scaled(15);
    for (ui::Label* l : {time_.data(), doctor_.data(), hospital_.data(), static_cast<ui::Label*>(reminderLabel_.data()),
                         timeLAbel_.data(), doctorLabel_.data(), hospitalLabel_.data()})
        l->setFontSize(size);
}

int VARQPersonalCenterMySubscribeTableViewCell::boundingWidthWithLabelText(const QString& text) {
    QFont font;
    font.setPixelSize(PatientSideMetrics::scaled(15));
    // For example, a text advance of 41.3 rounds up to 42, plus 10 gives a badge 52 wide.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 10;
}

void VARQPersonalCenterMySubscribeTableViewCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layoutSubviews();
}

void VARQPersonalCenterMySubscribeTableViewCell::layoutSubviews() {
    const int w = contentView()->width();
    // The line height is the font height plus 4, shared by every caption and value.
    const int line = QFontMetrics(time_->font()).height() + 4;
    const int badge = boundingWidthWithLabelText(reminderLabel_->text());
    // The badge sits 15 from the right edge and 14 from the top, kBadgeHeight high.
    reminderLabel_->setGeometry(w - 15 - badge, 14, badge, kBadgeHeight);
    ui::Label* captions[] = {timeLAbel_, doctorLabel_, hospitalLabel_};
    ui::Label* values[] = {time_, doctor_, hospital_};
    int captionWidth = 0;
    // The widest caption sets the width for all three, so the values start in one column.
    for (ui::Label* c : captions) captionWidth = std::max(captionWidth, QFontMetrics(c->font()).horizontalAdvance(c->text()));
    for (int i = 0; i < 3; ++i) {
        // Rows are 30 apart, with tops at 14, 44 and 74.
        const int top = 14 + i * 30;
        captions[i]->setGeometry(15, top, captionWidth, line);
        // The first line leaves room for the badge at its right.
        const int right = i == 0 ? w - 15 - badge - 8 : w - 15;
        // With w 375, a badge of 52 and captions 60 wide, row 0 ends at 375-15-52-8 = 300, so its
        // value is 300-15-60 = 225 wide. max(0, …) keeps the width from going negative when the
        // cell is narrow.
        values[i]->setGeometry(15 + captionWidth, top, std::max(0, right - 15 - captionWidth), line);
    }
}

}  // namespace mirvale
