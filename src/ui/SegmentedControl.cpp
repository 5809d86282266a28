#include "ui/SegmentedControl.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/Accessibility.h"

namespace ui {

SegmentedControl::SegmentedControl(const QStringList& items, QWidget* parent) : QWidget(parent), items_(items) {
    Accessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
}

void SegmentedControl::setItems(const QStringList& items) {
    items_ = items;
    if (selected_ >= items_.size()) selected_ = -1;
    updateGeometry();
    update();
}

void SegmentedControl::setTitle(const QString& title, int index) {
    if (index < 0 || index >= items_.size()) return;
    items_[index] = title;
    update();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    const int was = selected_;
    selected_ = index >= 0 && index < items_.size() ? index : -1;
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    if (was == selected_) return;
    // Each segment is a tab of its own to a screen reader.
    QAccessible::State changed;
    changed.selected = true;
    for (int segment : {was, selected_}) {
        if (segment < 0) continue;
        QAccessibleStateChangeEvent selection(this, changed);
        selection.setChild(segment);
        QAccessible::updateAccessibility(&selection);
    }
}

void SegmentedControl::setTintColor(const QColor& color) {
    tint_ = color;
    update();
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& item : items_) widest = std::max(widest, fm.horizontalAdvance(item));
    return {int(items_.size()) * (widest + 24), 29};
}

int SegmentedControl::segmentAt(QPoint pos) const {
    if (items_.isEmpty() || !rect().contains(pos)) return -1;
    return std::min(int(items_.size()) - 1, pos.x() * int(items_.size()) / std::max(1, width()));
}

QRect SegmentedControl::segmentRect(int index) const {
    const int n = int(items_.size());
    if (index < 0 || index >= n) return {};
    const int left = width() * index / n;
    return {left, 0, width() * (index + 1) / n - left, height()};
}

void SegmentedControl::tapSegment(int index) {
    if (index < items_.size()) pick(index);
}

void SegmentedControl::pick(int index) {
    if (index < 0 || index == selected_) return;
    setSelectedSegmentIndex(index);
    if (changed_) changed_(*this);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = segmentAt(event->position().toPoint());
    update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int index = segmentAt(event->position().toPoint());
    const int was = pressed_;
    pressed_ = -1;
    update();
    if (index == was) pick(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) pick(std::max(0, selected_ - 1));
    else if (event->key() == Qt::Key_Right) pick(std::min(int(items_.size()) - 1, selected_ + 1));
    else QWidget::keyPressEvent(event);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(r, 4, 4);
    p.setClipPath(outline);
    const QColor tint = tintColor();
    const int n = int(items_.size());
    for (int i = 0; i < n; ++i) {
        const QRectF seg(r.left() + r.width() * i / n, r.top(), r.width() / n, r.height());
        if (i == selected_) p.fillRect(seg, tint);
        else if (i == pressed_) p.fillRect(seg, QColor(tint.red(), tint.green(), tint.blue(), 40));
        p.setPen(i == selected_ ? QColor(Qt::white) : tint);
        p.drawText(seg, Qt::AlignCenter, items_[i]);
        if (i > 0) {
            p.setPen(QPen(tint, 1));
            p.drawLine(seg.topLeft(), seg.bottomLeft());
        }
    }
    p.setClipping(false);
    p.setPen(QPen(tint, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

}  // namespace ui
