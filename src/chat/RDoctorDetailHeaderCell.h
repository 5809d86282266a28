#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The head row of a doctor's page: picture, name, department, title,
// hospital and how many patients the doctor has served.
class RDoctorDetailHeaderCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kPortraitSize = 70;

    explicit RDoctorDetailHeaderCell(QWidget* parent = nullptr);
    ~RDoctorDetailHeaderCell() override;

    ui::ImageView* portraitImageView() const { return portraitImageView_; }
    ui::Label* nameLabel() const { return nameLabel_; }
    ui::Label* departmentLabel() const { return departmentLabel_; }
    ui::Label* positionLabel() const { return positionLabel_; }
    ui::Label* locationLabel() const { return locationLabel_; }
    ui::Label* serviceNumberLabel() const { return serviceNumberLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ui::ImageView> portraitImageView_;
    QPointer<ui::Label> nameLabel_;
    QPointer<ui::Label> departmentLabel_;
    QPointer<ui::Label> positionLabel_;
    QPointer<ui::Label> locationLabel_;
    QPointer<ui::Label> serviceNumberLabel_;
    QPointer<ui::Label> serviceCaption_;
};

}  // namespace mirvale
