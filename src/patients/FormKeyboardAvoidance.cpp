#include "patients/FormKeyboardAvoidance.h"

#include <QWidget>

#include "ui/Animation.h"
#include "ui/KeyboardService.h"
#include "ui/TableView.h"

namespace mirvale {

int FormKeyboardAvoidance::tableTop(int currentTop, const QRect& row, int viewHeight, int keyboardHeight) {
    const int rowTop = row.isNull() ? 0 : row.top();
    const int rowBottom = row.isNull() ? 0 : row.top() + row.height();
    if (currentTop + rowTop < 0) return -(currentTop + rowTop);
    if (rowBottom > viewHeight - keyboardHeight) return (viewHeight - keyboardHeight) - rowBottom;
    return 0;
}

void FormKeyboardAvoidance::keyboardWillShow(ui::TableView* table, ui::IndexPath referenceRow, QWidget* view,
                                             const ui::Notification& notification) {
    if (!table || !view) return;
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    QRect row;
    if (table->cellForRowAtIndexPath(referenceRow))
        row = table->rectForRowAtIndexPath(referenceRow).translated(0, -int(table->contentOffset().y()));
    moveTop(table, tableTop(table->geometry().top(), row, view->height(), info.endFrame.height()), notification);
}

void FormKeyboardAvoidance::keyboardWillHide(ui::TableView* table, const ui::Notification& notification) {
    moveTop(table, 0, notification);
}

void FormKeyboardAvoidance::moveTop(ui::TableView* table, int top, const ui::Notification& notification) {
    if (!table) return;
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    QRect frame = table->geometry();
    frame.moveTop(top);
    ui::Animation::animateFrame(table, frame, ui::seconds(kSeconds), info.curve);
}

}  // namespace mirvale
