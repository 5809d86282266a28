#pragma once

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

namespace mirvale {

// One record of the member archive: its title, "-department" beside it and
// the remark below, wrapped; the row grows with the remark.
class RArchiveDetailCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseId[] = "RArchiveDetailCellID";
    static constexpr int kInset = 15;
    static constexpr int kTitleTop = 12;
    static constexpr int kTitleHeight = 20;
    static constexpr int kDescriptionTop = 40;
    static constexpr int kBottomInset = 12;
    // The remark wraps this much short of the screen's width.
    static constexpr int kDescriptionRightInset = 45;
    static constexpr int kTitleFont = 15;
    static constexpr int kDetailFont = 13;

    RArchiveDetailCell();

    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* departmentLabel() const { return departmentLabel_; }
    ui::Label* descriptionLabel() const { return descriptionLabel_; }

    void setTexts(const QString& title, const QString& department, const QString& description);
    // The height a cell with these texts takes: its content plus 1, rounded up.
    static int heightForTexts(const QString& title, const QString& department, const QString& description);
    // The same, measured on this cell, which keeps the texts: a list measures
    // all its rows on one template cell instead of making a cell per row.
    int fittingHeightForTexts(const QString& title, const QString& department, const QString& description);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static int descriptionWidth();
    void layOut();

    ui::Label* titleLabel_;
    ui::Label* departmentLabel_;
    ui::Label* descriptionLabel_;
};

}  // namespace mirvale
