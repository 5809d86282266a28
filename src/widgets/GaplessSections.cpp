/*
 * Zeroes the section header and footer heights and hands the table a one-point header of the given
 * width plus an empty footer widget.
 */
#include "widgets/GaplessSections.h"

#include <QWidget>

#include <memory>

#include "ui/TableView.h"

namespace mirvale {

void GaplessSections::apply(ui::TableView& table, int width) {
    table.setSectionHeaderHeight(0);
    table.setSectionFooterHeight(0);
    auto header = std::make_unique<QWidget>();
    header->resize(width, 1);
    table.setTableHeaderView(std::move(header));
    table.setTableFooterView(std::make_unique<QWidget>());
}

}  // namespace mirvale
