/*
 * Lays out the bottom input bar: a camera button 45 wide on the left and a text field filling the
 * rest. atBottomOf places the bar at the foot of a view and routes the field's return key and the
 * camera tap to the caller. The static keyboard helpers turn a keyboard notification into a top
 * for the bar, and moveWithKeyboard animates the bar to that top and resizes the list above it,
 * using the keyboard's own timing.
 */
#include "chat/VARQInputView.h"

#include <algorithm>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultPhotoAttachment.h"
#include "shell/Palette.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/KeyboardService.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

VARQInputView::VARQInputView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette::kFormGrey);
    setPalette(p);

    cameraButton_ = new ui::Button(ui::Button::Type::Custom, this);
    cameraButton_->setGeometry(0, 0, 45, kHeight);
    cameraButton_->setImage(ui::Image::named(QString::fromUtf8(consulttexts::kCameraImage)));
    cameraButton_->setAccessibleName(QString::fromUtf8(consulttexts::kCameraButtonName));

    textField_ = new ui::TextField(this);
    // The field starts right of the camera button and leaves 10 at the right edge: on a screen 375
    // wide it is 320 wide at x 45.
    textField_->setGeometry(45, 5, ui::Screen::logicalSize().width() - 55, 30);
    textField_->setFontSize(15);
    textField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 0.5px solid %1; border-radius: 5px; }")
                                  .arg(palette::kLineGrey.name()));
    textField_->setAccessibleName(QString::fromUtf8(consulttexts::kInputFieldName));
}

VARQInputView::~VARQInputView() = default;

QString VARQInputView::trimmedText() const {
    QString text = textField_->text();
    // Blank means ASCII space, tab, or any Unicode space separator such as the ideographic space;
    // line breaks are not blank, so they stay.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space; };
    while (!text.isEmpty() && blank(text.front())) text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back())) text.chop(1);
    return text;
}

void VARQInputView::openPhotoSheet(ui::ViewController* screen, std::function<void(const QImage&)> picked) {
    // The keyboard is closed before the camera or album sheet is offered.
    textField_->resignFirstResponder();
    VARQConsultPhotoAttachment::cameraButtonClick(screen, std::move(picked));
}

int VARQInputView::topAboveShownKeyboard(const ui::Notification& notification) {
    const QSize screen = ui::Screen::logicalSize();
    const int k = ui::KeyboardService::infoFrom(notification).endFrame.height();
    // With a keyboard 300 high on a screen 800 high, the top is 800 - 40 - 300 = 460, less the
    // navigation bar's height.
    return screen.height() - kHeight - ui::NavigationBar::kHeight - k;
}

int VARQInputView::topAboveHiddenKeyboard(const ui::Notification& notification) {
    const int y = ui::KeyboardService::infoFrom(notification).endFrame.y();
    // Takes the keyboard's final y; when that equals the screen height, this matches the bar's
    // starting top in atBottomOf.
    return y - kHeight - ui::NavigationBar::kHeight;
}

void VARQInputView::moveWithKeyboard(QWidget* list, int barTop, const ui::Notification& notification) {
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    QRect bar = geometry();
    bar.moveTop(barTop);
    ui::Animation::animateFrame(this, bar, info.duration, info.curve);
    QRect frame = list->geometry();
    // The list's height becomes barTop, clamped at 0, so it ends where the bar begins.
    frame.setHeight(std::max(0, barTop));
    ui::Animation::animateFrame(list, frame, info.duration, info.curve);
}

VARQInputView* VARQInputView::atBottomOf(QWidget* view, std::function<bool()> shouldReturn,
                                         std::function<void()> cameraClicked) {
    const QSize screen = ui::Screen::logicalSize();
    // The bar's top is the screen height less the navigation bar's height and the bar's 40.
    auto* bar = new VARQInputView(
        QRect(0, screen.height() - ui::NavigationBar::kHeight - kHeight, screen.width(), kHeight), view);
    // The handlers are moved into the lambdas; the field's return key answers whatever
    // shouldReturn returns.
    bar->textField()->setShouldReturnHandler(
        [shouldReturn = std::move(shouldReturn)](ui::TextField&) { return shouldReturn(); });
    QObject::connect(bar->cameraButton(), &QAbstractButton::clicked, bar,
                     [cameraClicked = std::move(cameraClicked)] { cameraClicked(); });
    return bar;
}

}  // namespace mirvale
