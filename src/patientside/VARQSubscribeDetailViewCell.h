#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A row of an order's detail: the title on the left, the value on the right,
// wrapping within the width left for it so that a long name grows the row.
class VARQSubscribeDetailViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQSubscribeDetailViewCellId";
    static constexpr QColor kValueColor{93, 93, 93};
    static constexpr int kLeft = 15;
    static constexpr int kValueLeft = 99;
    static constexpr int kPadding = 14;

    explicit VARQSubscribeDetailViewCell(QWidget* parent = nullptr);
    ~VARQSubscribeDetailViewCell() override;

    ui::Label* leftTitle() const { return leftTitle_; }
    ui::Label* rightTitle() const { return rightTitle_; }

    // The width the value wraps in on a screen `screenWidth` wide.
    static int valueWidth(int screenWidth) { return screenWidth - 114; }
    // The row's height for the texts now shown: the taller of the two, with
    // its padding, plus 1.
    int fittingHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    QPointer<ui::Label> leftTitle_;
    QPointer<ui::Label> rightTitle_;
};

}  // namespace mirvale
