/*
 * Builds the filled footer button of the archive screens and places it, inset 15 pixels on each
 * side and 30 pixels below the footer's top edge.
 */
#include "patients/ArchiveFooterButton.h"

#include <QFont>
#include <QRect>

#include "ui/Button.h"
#include "widgets/AccountButtons.h"

namespace mirvale {

ui::Button* ArchiveFooterButton::make(const QString& title) {
    auto* button = account::makeFilledButton(title, QRect());
    button->setCornerRadius(kCornerRadius);
    QFont font = button->font();
    font.setPixelSize(kFontSize);
    button->setFont(font);
    return button;
}

void ArchiveFooterButton::place(ui::Button* button, QWidget* footer, int width) {
    button->setParent(footer);
    // For a footer 375 wide the button spans x 15 to 360, 345 by 47, at y 30.
    button->setGeometry(kInset, kTop, width - 2 * kInset, kHeight);
}

}  // namespace mirvale
