#pragma once

#include <QCoreApplication>

#include "ui/TableView.h"

namespace testsupport {

// Scrolls `table` as far down as it goes and answers how far the bottom of
// its last section (its last row, or its header where it has no rows) stands
// above the bottom of the list: 0 when the list ends with it, a screen of
// blank when something below adds height. -1 for a list with nothing in it.
inline int blankBelowLastRow(ui::TableView& table) {
    const int last = table.numberOfSections() - 1;
    if (last < 0) return -1;
    table.setContentOffset(table.maximumOffset());
    QCoreApplication::processEvents();
    const QRect section = table.rectForSection(last);
    const int bottom = section.y() + section.height() - int(table.contentOffset().y());
    return table.viewport()->height() - table.contentInset().bottom() - bottom;
}

}  // namespace testsupport
