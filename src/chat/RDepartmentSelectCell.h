/*
 * Declares the department cell, exposing its icon and title views for the controller to fill. Its
 * layout uses the fixed sizes declared here.
 */
#pragma once

#include <QPointer>

#include "ui/CollectionViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace mirvale {

// A department of the choice grid: its icon over its name.
class RDepartmentSelectCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    static constexpr int kImageSize = 80;
    static constexpr int kImageRadius = 3;

    explicit RDepartmentSelectCell(QWidget* parent = nullptr);
    ~RDepartmentSelectCell() override;

    ui::ImageView* imageView() const { return imageView_; }
    ui::Label* titleLabel() const { return titleLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    // As QPointer fields, these read null once their child widget has been destroyed.
    QPointer<ui::ImageView> imageView_;
    QPointer<ui::Label> titleLabel_;
};

}  // namespace mirvale
