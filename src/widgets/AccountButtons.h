#pragma once

#include <QColor>
#include <QRect>
#include <QString>

namespace ui {
class Button;
}

namespace mirvale::account {

// The two button looks the account screens share: a brand-blue filled button
// with a white title, and an underlined text link. Both carry their title as
// accessible name; the caller connects the tap and adds any further styling.
ui::Button* makeFilledButton(const QString& title, const QRect& geometry);
ui::Button* makeLinkButton(const QString& title, const QRect& geometry, const QColor& colour);

}  // namespace mirvale::account
