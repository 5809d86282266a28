#pragma once

#include <QRect>

#include "ui/TableView.h"

namespace mirvale {

// The table of a screen that is one list: it fills the screen below the
// navigation bar, less the room kept under it (a tab bar, an input bar), and
// the screen is its data source and delegate.
class TableScreen {
public:
    static QRect frame(int roomBelow = 0);
    // Sizes a table made by the caller (a subclass, or one the caller parents
    // later) and hands it its data source and delegate.
    static void fill(ui::TableView* table, ui::TableViewDataSource* dataSource, ui::TableViewDelegate* delegate,
                     int roomBelow = 0);

    template <class Owner>
    static ui::TableView* make(Owner* owner, ui::TableView::Style style, QWidget* parent, int roomBelow = 0) {
        auto* table = new ui::TableView(style, parent);
        fill(table, owner, owner, roomBelow);
        return table;
    }
};

}  // namespace mirvale
