#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A family member in the list: "name-relationship", the mobile number and
// the identity-card number, with a tick (pick mode) or an arrow.
class RMyFamilyListCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RMyFamilyListCellID";

    explicit RMyFamilyListCell(QWidget* parent = nullptr);
    ~RMyFamilyListCell() override;

    ui::Label* phoneNumberLabel() const { return phoneNumberLabel_; }
    ui::Label* identifyCardLabel() const { return identifyCardLabel_; }
    ui::Label* nameLabel() const { return nameLabel_; }
    ui::ImageView* selectImageView() const { return selectImageView_; }
    ui::ImageView* arrowImageView() const { return arrowImageView_; }

    void prepareForReuse() override;
    // Pick mode shows the tick and hides the arrow; otherwise the reverse.
    void setPickMode(bool pick);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSubviews();

    static constexpr int kMarkSide = 22;
    static constexpr int kLeft = 15;

    QPointer<ui::Label> phoneNumberLabel_;
    QPointer<ui::Label> identifyCardLabel_;
    QPointer<ui::Label> nameLabel_;
    QPointer<ui::ImageView> selectImageView_;
    QPointer<ui::ImageView> arrowImageView_;
};

}  // namespace mirvale
