/*
 * Sizes a one-list screen's table: at the origin, the logical screen's width, its height less the
 * navigation bar and `roomBelow`; fill sets that frame, then the data source and delegate.
 */
#include "shell/TableScreen.h"

#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

QRect TableScreen::frame(int roomBelow) {
    const QSize screen = ui::Screen::logicalSize();
    return QRect(0, 0, screen.width(), screen.height() - ui::NavigationBar::kHeight - roomBelow);
}

void TableScreen::fill(ui::TableView* table, ui::TableViewDataSource* dataSource, ui::TableViewDelegate* delegate,
                       int roomBelow) {
    table->setGeometry(frame(roomBelow));
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
}

}  // namespace mirvale
