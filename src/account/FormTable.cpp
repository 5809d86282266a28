#include "account/FormTable.h"

#include "ui/Window.h"

namespace mirvale {

void FormTable::style(ui::TableView* table, const QColor& background, int headerHeight) {
    table->setBackgroundColor(background);
    table->setSectionHeaderHeight(0);
    table->setSectionFooterHeight(0);
    auto header = std::make_unique<QWidget>();
    header->resize(ui::Screen::logicalSize().width(), headerHeight);
    table->setTableHeaderView(std::move(header));
    table->setTableFooterView(std::make_unique<QWidget>());
}

ui::ContainerView* FormTable::footer(const QColor& background, int height) {
    auto* footer = new ui::ContainerView;
    footer->setBackgroundColor(background);
    // Inside the table the inherited role would be the table's own colour.
    footer->setBackgroundRole(QPalette::Window);
    footer->resize(ui::Screen::logicalSize().width(), height);
    return footer;
}

}  // namespace mirvale
