#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// What every doctor row starts with: a round picture and the name,
// department, title and hospital labels. Each row adds its own labels and
// lays the whole out its own way.
class DoctorSummaryCell : public ui::TableViewCell {
    Q_OBJECT
public:
    ~DoctorSummaryCell() override;

    ui::ImageView* portraitImageView() const { return portraitImageView_; }
    ui::Label* nameLabel() const { return nameLabel_; }
    ui::Label* departmentLabel() const { return departmentLabel_; }
    ui::Label* positionLabel() const { return positionLabel_; }
    ui::Label* locationLabel() const { return locationLabel_; }

protected:
    DoctorSummaryCell(const QString& reuseIdentifier, int portraitSize, int nameFontSize, QWidget* parent);

    // A label of the row's content at `fontSize` pixels in `colour`.
    ui::Label* addLabel(int fontSize, const QColor& colour);

private:
    QPointer<ui::ImageView> portraitImageView_;
    QPointer<ui::Label> nameLabel_;
    QPointer<ui::Label> departmentLabel_;
    QPointer<ui::Label> positionLabel_;
    QPointer<ui::Label> locationLabel_;
};

}  // namespace mirvale
