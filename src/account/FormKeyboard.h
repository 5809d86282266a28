#pragma once

#include <QWidget>

#include "ui/NotificationCenter.h"

namespace mirvale::account {

// The form screens' answer to the keyboard: the table shrinks to the space
// above the keyboard as it shows and takes the view's height again as it
// hides, over a quarter second on the keyboard's curve.
void fitTableAboveKeyboard(QWidget* table, QWidget* view, const ui::Notification& notification,
                           bool showing);

inline constexpr double kKeyboardSeconds = 0.25;

}  // namespace mirvale::account
