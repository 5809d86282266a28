#include "ui/Button.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

Button::Button(Type type, QWidget* parent) : QAbstractButton(parent), type_(type) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(type == Type::System ? 15 : 15);
    setFont(f);
    connect(this, &QAbstractButton::pressed, this, [this] { syncText(); });
    connect(this, &QAbstractButton::released, this, [this] { syncText(); });
}

// Highlighted, selected and disabled fall back to normal when not set.
template <typename T>
T Button::lookup(const std::map<State, T>& values, State state) const {
    auto it = values.find(state);
    if (it != values.end()) return it->second;
    if (state == State::Highlighted && selected_) {
        it = values.find(State::Selected);
        if (it != values.end()) return it->second;
    }
    it = values.find(State::Normal);
    return it == values.end() ? T() : it->second;
}

void Button::setTitle(const QString& title, State state) {
    titles_[state] = title;
    syncText();
    updateGeometry();
}

QString Button::titleForState(State state) const { return lookup(titles_, state); }

void Button::setTitleColor(const QColor& color, State state) {
    titleColors_[state] = color;
    update();
}

QColor Button::titleColorForState(State state) const {
    QColor color = lookup(titleColors_, state);
    if (!color.isValid()) {
        color = type_ == Type::System ? tintColor() : QColor(Qt::white);
        if (state == State::Disabled) color = QColor(170, 170, 170);
    }
    if (type_ == Type::System && state == State::Highlighted && !titleColors_.count(State::Highlighted))
        color.setAlphaF(0.3);
    return color;
}

void Button::setImage(const QImage& image, State state) {
    images_[state] = image;
    updateGeometry();
    update();
}

QImage Button::imageForState(State state) const { return lookup(images_, state); }

void Button::setBackgroundImage(const QImage& image, State state) {
    backgroundImages_[state] = image;
    update();
}

QImage Button::backgroundImageForState(State state) const { return lookup(backgroundImages_, state); }

void Button::setTitleShadowColor(const QColor& color, State state) {
    shadowColors_[state] = color;
    update();
}

QColor Button::titleShadowColorForState(State state) const { return lookup(shadowColors_, state); }

void Button::setTitleShadowOffset(QSizeF offset) {
    shadowOffset_ = offset;
    update();
}

void Button::setBackgroundColor(const QColor& color, State state) {
    backgrounds_[state] = color;
    update();
}

QColor Button::backgroundColorForState(State state) const { return lookup(backgrounds_, state); }

void Button::setTintColor(const QColor& color) {
    tint_ = color;
    update();
}

void Button::setFontSize(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
    updateGeometry();
}

void Button::setContentEdgeInsets(QMargins insets) { contentInsets_ = insets; updateGeometry(); update(); }
void Button::setTitleEdgeInsets(QMargins insets) { titleInsets_ = insets; update(); }
void Button::setImageEdgeInsets(QMargins insets) { imageInsets_ = insets; update(); }
void Button::setCornerRadius(qreal radius) { radius_ = radius; update(); }

void Button::setBorder(qreal width, const QColor& color) {
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void Button::setSelected(bool selected) {
    selected_ = selected;
    syncText();
}

Button::State Button::currentState() const {
    if (!isEnabled()) return State::Disabled;
    if (isDown()) return State::Highlighted;
    if (selected_) return State::Selected;
    return State::Normal;
}

// The accessible name and QAbstractButton::text follow the title shown.
void Button::syncText() {
    const QString title = currentTitle();
    if (text() != title) setText(title);
    update();
}

void Button::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) syncText();
    QAbstractButton::changeEvent(event);
}

QSize Button::sizeHint() const {
    const QString title = titleForState(State::Normal);
    const QImage image = imageForState(State::Normal);
    const QFontMetrics fm(font());
    const QSize imageSize = image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
    const int w = (title.isEmpty() ? 0 : fm.horizontalAdvance(title)) + imageSize.width();
    const int h = std::max(title.isEmpty() ? 0 : fm.height(), imageSize.height());
    return QSize(w, h).grownBy(contentInsets_).expandedTo(QSize(1, 1));
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const State state = currentState();
    const QRectF bounds = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius_, radius_);

    QColor background = backgroundColorForState(state);
    if (background.isValid() && background.alpha() > 0) {
        if (state == State::Highlighted && !backgrounds_.count(State::Highlighted) && type_ == Type::Custom)
            background = background.darker(115);
        p.fillPath(shape, background);
    }
    const QImage backgroundImage = lookup(backgroundImages_, state);
    if (!backgroundImage.isNull()) {
        p.save();
        p.setClipPath(shape);
        p.drawImage(rect(), backgroundImage);
        p.restore();
    }
    if (borderWidth_ > 0) {
        p.setPen(QPen(borderColor_, borderWidth_));
        p.drawPath(shape);
    }

    // Image then title, centred together in the content area.
    const QRect content = rect().marginsRemoved(contentInsets_);
    const QString title = titleForState(state);
    QImage image = imageForState(state);
    const QSizeF imageSize = image.isNull() ? QSizeF() : image.deviceIndependentSize().scaled(
                                                               QSizeF(content.size()).boundedTo(image.deviceIndependentSize()),
                                                               Qt::KeepAspectRatio);
    const QFontMetricsF fm(font());
    const qreal titleW = title.isEmpty() ? 0 : std::min(fm.horizontalAdvance(title), content.width() - imageSize.width());
    const qreal total = imageSize.width() + titleW;
    qreal x = content.left() + (content.width() - total) / 2;
    if (!image.isNull()) {
        QRectF r(x, content.top() + (content.height() - imageSize.height()) / 2, imageSize.width(), imageSize.height());
        r = r.adjusted(imageInsets_.left(), imageInsets_.top(), -imageInsets_.right(), -imageInsets_.bottom());
        // A widget draws nothing outside itself: an image that its insets push
        // past an edge stops at that edge instead of being cut off.
        if (r.width() <= width()) r.moveLeft(std::clamp(r.left(), 0.0, width() - r.width()));
        if (r.height() <= height()) r.moveTop(std::clamp(r.top(), 0.0, height() - r.height()));
        if (state == State::Highlighted && !images_.count(State::Highlighted)) p.setOpacity(0.5);
        p.drawImage(r, image);
        p.setOpacity(1);
        x += imageSize.width();
    }
    if (!title.isEmpty()) {
        QRectF r(x, content.top(), titleW, content.height());
        r = r.adjusted(titleInsets_.left(), titleInsets_.top(), -titleInsets_.right(), -titleInsets_.bottom());
        p.setFont(font());
        const QString shown = fm.elidedText(title, Qt::ElideRight, r.width() + 1);
        if (const QColor shadow = titleShadowColorForState(state); shadow.isValid() && shadow.alpha() > 0) {
            p.setPen(shadow);
            p.drawText(r.translated(shadowOffset_.width(), shadowOffset_.height()), Qt::AlignCenter, shown);
        }
        p.setPen(titleColorForState(state));
        p.drawText(r, Qt::AlignCenter, shown);
    }
}

}  // namespace ui
