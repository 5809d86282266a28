#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "ui/IndexPath.h"
#include "ui/TableViewDataSource.h"

namespace ui {

class TableView;
class TableViewCell;

// How a table lays out and reacts. A height below zero means "the table's own
// default" (rowHeight, sectionHeaderHeight, sectionFooterHeight). Going away,
// it unsets itself from the tables it is set on.
class TableViewDelegate : public Attachable {
public:
    virtual ~TableViewDelegate() = default;

    virtual int heightForRowAtIndexPath(TableView&, IndexPath) { return -1; }
    virtual int heightForHeaderInSection(TableView&, int) { return -1; }
    virtual int heightForFooterInSection(TableView&, int) { return -1; }
    // Null: the title from the data source, if any, in the default style.
    virtual std::unique_ptr<QWidget> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::unique_ptr<QWidget> viewForFooterInSection(TableView&, int) { return nullptr; }

    virtual bool shouldHighlightRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}

    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath) {
        return TableViewCellEditingStyle::Delete;
    }
    // Empty: the table's deleteConfirmationTitle.
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) { return {}; }

    virtual void scrollViewDidScroll(TableView&) {}
};

}  // namespace ui
