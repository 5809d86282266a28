#pragma once

#include <QPointer>

#include "chat/DoctorSummaryCell.h"

namespace mirvale {

// The head row of a doctor's page: picture, name, department, title,
// hospital and how many patients the doctor has served.
class RDoctorDetailHeaderCell : public DoctorSummaryCell {
    Q_OBJECT
public:
    static constexpr int kPortraitSize = 70;

    explicit RDoctorDetailHeaderCell(QWidget* parent = nullptr);
    ~RDoctorDetailHeaderCell() override;

    ui::Label* serviceNumberLabel() const { return serviceNumberLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ui::Label> serviceNumberLabel_;
    QPointer<ui::Label> serviceCaption_;
};

}  // namespace mirvale
