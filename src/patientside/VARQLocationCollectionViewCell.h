#pragma once

#include <QPointer>

#include "ui/CollectionViewCell.h"
#include "ui/Label.h"

namespace mirvale {

// An area of the picker: its name in a white rounded card with a dashed
// blue edge; blue with a white name while selected.
class VARQLocationCollectionViewCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 10;
    static constexpr qreal kDashWidth = 3;
    static constexpr int kFontSize = 17;

    explicit VARQLocationCollectionViewCell(QWidget* parent = nullptr);

    ui::Label* titleLabel() const { return titleLabel_; }
    void setTitle(const QString& title);
    void setSelected(bool selected) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    QPointer<ui::Label> titleLabel_;
};

}  // namespace mirvale
