#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The membership page's area row: the area's name, an arrow, and a tap that
// opens the area picker.
class VARQChoseLocationTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kFontSize = 16;

    explicit VARQChoseLocationTableViewCell(QWidget* parent = nullptr);

    ui::Label* location() const { return location_; }
    // Shows `area` and gives the row its readable name.
    void setArea(const QString& area);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ui::Label> location_;
};

}  // namespace mirvale
