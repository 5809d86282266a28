#include "account/RegisterFormScreen.h"

#include "account/FormTable.h"

namespace mirvale {

RegisterFormScreen::RegisterFormScreen(QObject* parent, Separators separators)
    : VARQBaseViewController(parent), separators_(separators) {}

RegisterFormScreen::~RegisterFormScreen() = default;

ui::TableView* RegisterFormScreen::tableView() {
    if (tableView_) return tableView_;
    auto* table = FormTable::make(this);
    if (separators_ == Separators::None) table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_ = table;
    return table;
}

int RegisterFormScreen::numberOfRowsInSection(ui::TableView&, int) { return int(cellAry_.size()); }

int RegisterFormScreen::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

ui::TableViewCell* RegisterFormScreen::cellForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    return cellAry_.value(indexPath.row);
}

void RegisterFormScreen::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

}  // namespace mirvale
