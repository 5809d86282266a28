/*
 * Builds the doctor-option row from the icon-and-title start shared with
 * VARQSubscribeTableViewCell, then adds a painted switch at the right end. Every toggle of the
 * switch calls isInputDoctorName. That method passes the switch's current checked state to the
 * callback stored by setIsInputDoctorName, if one is set.
 */
#include "patientside/VARQSubscribeOptionTableViewCell.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

// An on/off switch: a rounded track, blue when on, with a white knob.
class VARQSubscribeOptionTableViewCell::Switch : public QAbstractButton {
public:
    // The switch is checkable, so each click flips isChecked and emits toggled. It keeps the fixed
    // size kSwitchSize.
    explicit Switch(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(kSwitchSize);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return kSwitchSize; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        // A corner radius of half the height makes both ends of the track full semicircles.
        const qreal r = track.height() / 2;
        QPainterPath path;
        path.addRoundedRect(track, r, r);
        p.fillPath(path, isChecked() ? palette::kBrandBlue : kOffTrack);
        // The knob is inset by 2 on every side. With the 31-high switch it is 27 across. When on,
        // it sits at x = 51 - 27 - 2 = 22; when off, it sits at x = 2.
        const qreal knob = track.height() - 4;
        const qreal x = isChecked() ? track.width() - knob - 2 : 2;
        p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, 2, knob, knob));
    }
};

VARQSubscribeOptionTableViewCell::VARQSubscribeOptionTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(patientside::kOptionCellId), parent) {
    ui::ImageView* icon = nullptr;
    ui::Label* title = nullptr;
    // The right margin of 15 and a title stretch of 1 let the title take the spare width, which
    // pushes the switch to the right edge.
    QHBoxLayout* row = VARQSubscribeTableViewCell::iconAndTitleRow(contentView(), 15, 1, &icon, &title);
    headImg_ = icon;
    titleLabel_ = title;
    auto* toggle = new Switch;
    row->addWidget(toggle);
    switchButton_ = toggle;
    // The lambda ignores the toggled argument. isInputDoctorName reads the state from the button
    // itself.
    connect(toggle, &QAbstractButton::toggled, this, [this] { isInputDoctorName(); });
    setSelectionStyle(SelectionStyle::None);
}

void VARQSubscribeOptionTableViewCell::isInputDoctorName() {
    // With no callback set, a toggle only changes what the switch shows.
    if (isInputDoctorName_) isInputDoctorName_(switchButton_->isChecked());
}

}  // namespace mirvale
