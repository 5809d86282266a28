/*
 * Builds a chat input bar: a grey strip with an optional voice button, a text view, an optional
 * emoji button and a more button, plus a more panel placed below the strip. The more button
 * toggles the panel, and each toggle changes sizeHint and emits heightChanged so the owner can
 * resize the bar. The voice button swaps the text view for the hold-to-talk button in the same
 * rectangle. An event filter on the text view turns Return without Shift into send(). Every resize
 * places the panel, then runs the layout step shared by all bars, or layoutBar when that step is
 * empty.
 */
#include "chatkit/InputBar.h"

#include <QKeyEvent>
#include <QPainter>

#include "chatkit/ChatKitStrings.h"
#include "chatkit/MorePanel.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/TextView.h"

namespace chatkit {

namespace {
// A function-local static, built on first use, so every InputBar reads and writes the same step;
// an empty std::function means each bar uses its own layoutBar.
InputBar::LayoutStep& sharedLayoutStep() {
    static InputBar::LayoutStep step;
    return step;
}

// A microphone drawn in the bar's grey.
QImage microphoneImage() {
    // 40x40 pixels at device pixel ratio 2, so the painter works in a 20x20 logical area and every
    // coordinate below is logical.
    QImage image(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(90, 90, 90), 1.6);
    painter.setPen(pen);
    painter.setBrush(QColor(90, 90, 90));
    painter.drawRoundedRect(QRectF(7, 2, 6, 10), 3, 3);
    painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock: 200° to 340°
    // draws the cup under the capsule.
    painter.drawArc(QRectF(4, 4, 12, 11), 200 * 16, 140 * 16);
    painter.drawLine(QPointF(10, 15), QPointF(10, 18));
    return image;
}

// Corner radius 17 is half the 34-pixel side layoutBar gives these buttons, so they come out
// round.
ui::Button* barButton(QWidget* parent, const QString& title, const QString& name) {
    auto* button = new ui::Button(ui::Button::Type::Custom, parent);
    button->setTitle(title);
    button->setTitleColor(QColor(90, 90, 90));
    button->setFontSize(20);
    button->setBorder(1, QColor(150, 150, 150));
    button->setCornerRadius(17);
    button->setAccessibleName(name);
    return button;
}
}  // namespace

InputBar::InputBar(QWidget* parent) : QWidget(parent) {
    background_ = new QWidget(this);
    background_->setAutoFillBackground(true);
    QPalette palette = background_->palette();
    palette.setColor(QPalette::Window, QColor(244, 244, 246));
    background_->setPalette(palette);
    voice_ = barButton(this, QString(), QStringLiteral("voice"));
    voice_->setImage(microphoneImage());
    text_ = new ui::TextView(this);
    text_->setFontSize(15);
    // Key presses on the text view reach eventFilter first, so Return can be taken before the view
    // inserts a line break.
    text_->installEventFilter(this);
    text_->setAccessibleName(localizedString(QString::fromUtf8(strings::kSend)));
    emoji_ = barButton(this, QStringLiteral("☺"), QStringLiteral("emoji"));
    more_ = barButton(this, QStringLiteral("+"), QStringLiteral("more"));
    voiceRecord_ = new ui::Button(ui::Button::Type::Custom, this);
    voiceRecord_->setTitle(localizedString(QString::fromUtf8(strings::kHoldToTalk)));
    voiceRecord_->setTitleColor(QColor(90, 90, 90));
    voiceRecord_->setBorder(1, QColor(180, 180, 180));
    voiceRecord_->setCornerRadius(5);
    voiceRecord_->hide();
    panel_ = new MorePanel(this);
    panel_->hide();
    connect(more_, &QAbstractButton::clicked, this, [this] { setMorePanelShown(!panelShown_); });
    connect(voice_, &QAbstractButton::clicked, this, [this] {
        // The bar switches between typing and the hold-to-talk button.
        const bool talk = !voiceRecord_->isVisible();
        voiceRecord_->setVisible(talk);
        text_->setVisible(!talk);
    });
    // Sends the strip behind the buttons and text view created before it, so it only paints their
    // background.
    background_->lower();
}

InputBar::~InputBar() = default;

void InputBar::removeVoiceButton() {
    // voice_ is a QPointer, so deleting the button nulls it and layoutBar then skips its slot; the
    // text view is shown again because the record button would otherwise be left without a way
    // back.
    delete voice_.data();
    voiceRecord_->hide();
    text_->show();
}

void InputBar::removeEmojiButton() { delete emoji_.data(); }

// Affects every bar at once; a bar picks up the new step on its next resize.
void InputBar::setLayoutStep(LayoutStep step) { sharedLayoutStep() = std::move(step); }

InputBar::LayoutStep InputBar::layoutStep() { return sharedLayoutStep(); }

void InputBar::setMorePanelShown(bool shown) {
    // Returning early on an unchanged state keeps heightChanged from firing when nothing moved.
    if (shown == panelShown_) return;
    panelShown_ = shown;
    panel_->setVisible(shown);
    if (shown) text_->clearFocus();
    // updateGeometry tells a layout that sizeHint changed; heightChanged serves owners that size
    // the bar themselves.
    updateGeometry();
    emit heightChanged();
}

// For example, 50 pixels high with the panel closed and 160 with it open.
QSize InputBar::sizeHint() const { return {375, kBarHeight + (panelShown_ ? kMorePanelHeight : 0)}; }

void InputBar::send() {
    const QString text = text_->text();
    // A blank or whitespace-only text is left in the view; any other text is sent untrimmed.
    if (text.trimmed().isEmpty()) return;
    text_->setText(QString());
    emit sendText(text);
}

bool InputBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Return falls through to the default handling, so the text view receives it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            // Returning true consumes the key, so the text view never sees this Return.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InputBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void InputBar::relayout() {
    // The panel is placed here, before the step runs, so a replacement step only has to arrange
    // the strip.
    panel_->setGeometry(0, kBarHeight, width(), kMorePanelHeight);
    if (LayoutStep step = sharedLayoutStep())
        step(*this);
    else
        layoutBar();
}

void InputBar::layoutBar() {
    const int w = width();
    background_->setGeometry(0, 0, w, kBarHeight);
    constexpr int side = 34;
    constexpr int gap = 5;
    // (50 - 34) / 2 = 8, which centres the 34-pixel buttons vertically.
    const int y = (kBarHeight - side) / 2;
    int left = gap;
    if (voice_) {
        voice_->setGeometry(left, y, side, side);
        left += side + gap;
    }
    int right = w - gap;
    more_->setGeometry(right - side, y, side, side);
    right -= side + gap;
    if (emoji_) {
        emoji_->setGeometry(right - side, y, side, side);
        right -= side + gap;
    }
    // At width 375 with every button: the voice button ends at left 44, the more button sits at
    // 336, the emoji button at 297, and right ends at 292, so the text gets x 44, y 7, 248x36.
    const QRect text(left, 7, std::max(0, right - left), kBarHeight - 14);
    text_->setGeometry(text);
    // The record button takes the text view's rectangle, so switching between them moves nothing.
    voiceRecord_->setGeometry(text);
}

}  // namespace chatkit
