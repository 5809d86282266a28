#pragma once

#include <QPointer>

#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace mirvale {

// The booking form's doctor-name row: one text field.
class VARQSubscribeDoctorNameTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit VARQSubscribeDoctorNameTableViewCell(QWidget* parent = nullptr);

    ui::TextField* inputDoctorNameTF() const { return inputDoctorNameTF_; }

private:
    void awakeFromNib();

    QPointer<ui::TextField> inputDoctorNameTF_;
};

}  // namespace mirvale
