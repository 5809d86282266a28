#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A department in the left column of a two-column department chooser: blue
// text and a blue marker on white while selected, black on the grouped grey
// otherwise.
class VARQChooseMinistrativeOfficeThemeCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQChooseMinistrativeOfficeThemeCellId";
    static constexpr int kLineWidth = 3;
    // The platform's grouped-table background.
    static constexpr QColor kGroupedBackground{239, 239, 244};

    explicit VARQChooseMinistrativeOfficeThemeCell(QWidget* parent = nullptr);
    ~VARQChooseMinistrativeOfficeThemeCell() override;

    ui::Label* titleLabel() const { return titleLabel_; }
    QWidget* lineView() const { return lineView_; }

    void setSelected(bool selected, bool animated = false) override;
    // ceil(W × 15 / 320) for a screen W points wide.
    static int titleFontSize(int screenWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    QPointer<ui::Label> titleLabel_;
    QPointer<QWidget> lineView_;
};

}  // namespace mirvale
