#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace mirvale {

// A row of the family member form: its title, the value field and, on the
// relationship row, an arrow.
class RMyFamilyAddCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RMyFamilyAddCellID";

    explicit RMyFamilyAddCell(QWidget* parent = nullptr);
    ~RMyFamilyAddCell() override;

    ui::Label* titleLabel() const { return titleLabel_; }
    ui::ImageView* arrowImageView() const { return arrowImageView_; }
    ui::TextField* inputTextField() const { return inputTextField_; }

    void prepareForReuse() override;

private:
    static constexpr int kTitleWidth = 75;
    static constexpr int kArrowWidth = 15;

    QPointer<ui::Label> titleLabel_;
    QPointer<ui::ImageView> arrowImageView_;
    QPointer<ui::TextField> inputTextField_;
};

}  // namespace mirvale
