#pragma once

#include <QPointer>

#include "patientside/StatusBadgeLabel.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// An order in "我的预约": visit date, doctor and hospital under their
// captions, and the status badge, exactly as wide as its text plus 10.
class VARQPersonalCenterMySubscribeTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQPersonalCenterMySubscribeTableViewCellId";
    static constexpr int kBadgeHeight = 26;

    explicit VARQPersonalCenterMySubscribeTableViewCell(QWidget* parent = nullptr);
    ~VARQPersonalCenterMySubscribeTableViewCell() override;

    ui::Label* time() const { return time_; }
    ui::Label* doctor() const { return doctor_; }
    ui::Label* hospital() const { return hospital_; }
    StatusBadgeLabel* reminderLabel() const { return reminderLabel_; }
    ui::Label* timeLAbel() const { return timeLAbel_; }
    ui::Label* doctorLabel() const { return doctorLabel_; }
    ui::Label* hospitalLabel() const { return hospitalLabel_; }

    // The badge's width for a text: its drawn width plus 10.
    static int boundingWidthWithLabelText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void layoutSubviews();

    QPointer<ui::Label> time_;
    QPointer<ui::Label> doctor_;
    QPointer<ui::Label> hospital_;
    QPointer<StatusBadgeLabel> reminderLabel_;
    QPointer<ui::Label> timeLAbel_;
    QPointer<ui::Label> doctorLabel_;
    QPointer<ui::Label> hospitalLabel_;
};

}  // namespace mirvale
