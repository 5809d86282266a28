/*
 * Builds the two shared account button looks as new custom-type ui::Button objects, created with
 * no parent passed, placed at the given geometry and using the title as the accessible name; the
 * caller adds them to a view.
 */
#include "widgets/AccountButtons.h"

#include <QFont>

#include "shell/Palette.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"

namespace mirvale::account {

ui::Button* makeFilledButton(const QString& title, const QRect& geometry) {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    button->setGeometry(geometry);
    button->setBackgroundColor(palette::kBrandBlue);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setAccessibleName(title);
    return button;
}

ui::Button* makeLinkButton(const QString& title, const QRect& geometry, const QColor& colour) {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    button->setGeometry(geometry);
    button->setTitle(title);
    button->setTitleColor(colour);
    // A 16-pixel underlined font; if the named family is missing, Qt substitutes the closest
    // available one.
    QFont font(QStringLiteral("HelveticaNeue"));
    font.setPixelSize(16);
    font.setUnderline(true);
    button->setFont(font);
    button->setAccessibleName(title);
    return button;
}

}  // namespace mirvale::account
