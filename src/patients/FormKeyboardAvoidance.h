#pragma once

#include <QRect>

#include "ui/IndexPath.h"
#include "ui/NotificationCenter.h"

namespace ui {
class TableView;
}
class QWidget;

namespace mirvale {

// The patient-side forms keep one reference row in sight while the keyboard
// shows: the table slides up (or down) so that the row sits just above the
// keyboard, and back to 0 when the keyboard goes.
class FormKeyboardAvoidance {
public:
    static constexpr double kSeconds = 0.25;

    // The table's new top for a keyboard `keyboardHeight` high over a view
    // `viewHeight` high, `row` being the reference row's frame in the
    // table's own coordinates (an empty frame when it is not on screen).
    static int tableTop(int currentTop, const QRect& row, int viewHeight, int keyboardHeight);

    // Slides the table for the keyboard's will-show or will-hide notification.
    static void keyboardWillShow(ui::TableView* table, ui::IndexPath referenceRow, QWidget* view,
                                 const ui::Notification& notification);
    static void keyboardWillHide(ui::TableView* table, const ui::Notification& notification);

private:
    static void moveTop(ui::TableView* table, int top, const ui::Notification& notification);
};

}  // namespace mirvale
