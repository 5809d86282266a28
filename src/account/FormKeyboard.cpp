#include "account/FormKeyboard.h"

#include "ui/Animation.h"
#include "ui/KeyboardService.h"

namespace mirvale::account {

void fitTableAboveKeyboard(QWidget* table, QWidget* view, const ui::Notification& notification,
                           bool showing) {
    if (!table || !view) return;
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    QRect frame = table->geometry();
    frame.setHeight(showing ? view->height() - info.endFrame.height() : view->height());
    ui::Animation::animateFrame(table, frame, ui::seconds(kKeyboardSeconds), info.curve);
}

}  // namespace mirvale::account
