#pragma once

#include <QString>

#include <memory>

#include "ui/IndexPath.h"
#include "ui/ViewAttachments.h"

namespace ui {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete };

// What a table shows. Only the row count and the cell are required. Going
// away, it unsets itself from the tables it is set on.
class TableViewDataSource : public Attachable {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView& table, int section) = 0;
    // The cell for a row: table.dequeueReusableCell(identifier) when it gives
    // one, else `new TableViewCell(style, identifier)`. The table becomes the
    // cell's Qt parent. A cell with a reuse identifier goes to the pool when it
    // leaves the screen; one without (a form's fixed cell that the screen keeps
    // through a QPointer and returns again each time) is only hidden, and lives
    // as long as the table. Long lists therefore always use identifiers.
    virtual TableViewCell* cellForRowAtIndexPath(TableView& table, IndexPath indexPath) = 0;

    virtual QString titleForHeaderInSection(TableView&, int) { return {}; }
    virtual QString titleForFooterInSection(TableView&, int) { return {}; }

    // Rows that may be swiped to show their delete button.
    virtual bool canEditRowAtIndexPath(TableView&, IndexPath) { return false; }
    // The user pressed the delete button of a row.
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) {}
};

}  // namespace ui
