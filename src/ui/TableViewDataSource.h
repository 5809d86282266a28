#pragma once

#include <QString>

#include <memory>

#include "ui/IndexPath.h"

namespace ui {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete };

// What a table shows. Only the row count and the cell are required.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView& table, int section) = 0;
    // Return a cell from table.dequeueReusableCell(identifier) when there is
    // one, else a new one; the table takes it over.
    virtual std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath indexPath) = 0;

    virtual QString titleForHeaderInSection(TableView&, int) { return {}; }
    virtual QString titleForFooterInSection(TableView&, int) { return {}; }

    // Rows that may be swiped to show their delete button.
    virtual bool canEditRowAtIndexPath(TableView&, IndexPath) { return false; }
    // The user pressed the delete button of a row.
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) {}
};

}  // namespace ui
