#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A row of the settings screen: one text, sized with the screen's width.
class VARQSettingTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQSettingTableViewCellId";

    explicit VARQSettingTableViewCell(QWidget* parent = nullptr);
    ~VARQSettingTableViewCell() override;

    ui::Label* title() const { return title_; }
    // The row text's size for a screen `screenWidth` wide: 15 on 320, rounded up.
    static int titleFontSize(int screenWidth);

private:
    void awakeFromNib();

    QPointer<ui::Label> title_;
};

}  // namespace mirvale
