#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A sub-department in the right column of a two-column department chooser:
// white text on brand blue while selected, black on white otherwise.
class VARQChooseMinistrativeOfficeDetailCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQChooseMinistrativeOfficeDetailCellId";

    explicit VARQChooseMinistrativeOfficeDetailCell(QWidget* parent = nullptr);
    ~VARQChooseMinistrativeOfficeDetailCell() override;

    ui::Label* titleLabel() const { return titleLabel_; }

    void setSelected(bool selected, bool animated = false) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    QPointer<ui::Label> titleLabel_;
};

}  // namespace mirvale
