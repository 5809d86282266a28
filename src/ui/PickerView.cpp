#include "ui/PickerView.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

#include "ui/Accessibility.h"
#include "ui/ScrollView.h"

namespace ui {

PickerView::PickerView(QWidget* parent) : QWidget(parent) {
    Accessibility::install();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f = font();
    f.setPixelSize(20);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
}

PickerView::~PickerView() {
    attachTo(this, dataSource_, static_cast<PickerViewDataSource*>(nullptr));
    attachTo(this, delegate_, static_cast<PickerViewDelegate*>(nullptr));
}

void PickerView::setDataSource(PickerViewDataSource* dataSource) {
    attachTo(this, dataSource_, dataSource);
    reloadAllComponents();
}

void PickerView::setDelegate(PickerViewDelegate* delegate) {
    attachTo(this, delegate_, delegate);
    update();
}

int PickerView::numberOfRowsInComponent(int component) const {
    return component >= 0 && component < numberOfComponents() ? wheels_[size_t(component)].rows : 0;
}

void PickerView::reloadAllComponents() {
    const int count = dataSource_ ? std::max(0, dataSource_->numberOfComponentsInPickerView(*this)) : 0;
    while (int(wheels_.size()) > count) {
        delete wheels_.back().anim;
        wheels_.pop_back();
    }
    while (int(wheels_.size()) < count) {
        Wheel wheel;
        const int index = int(wheels_.size());
        wheel.anim = new QVariantAnimation(this);
        wheel.anim->setDuration(200);
        wheel.anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(wheel.anim, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& v) {
            if (index < numberOfComponents()) wheels_[size_t(index)].offset = v.toReal();
            update();
        });
        wheels_.push_back(wheel);
    }
    for (int c = 0; c < count; ++c) reloadComponent(c);
}

void PickerView::reloadComponent(int component) {
    if (component < 0 || component >= numberOfComponents() || !dataSource_) return;
    Wheel& wheel = wheels_[size_t(component)];
    wheel.rows = std::max(0, dataSource_->numberOfRowsInComponent(*this, component));
    // A selection past the new end moves to the last row.
    const int row = std::clamp(selectedRowInComponent(component), 0, std::max(0, wheel.rows - 1));
    wheel.anim->stop();
    wheel.offset = row * kRowHeight;
    update();
}

int PickerView::selectedRowInComponent(int component) const {
    if (component < 0 || component >= numberOfComponents()) return -1;
    const Wheel& wheel = wheels_[size_t(component)];
    if (wheel.rows == 0) return -1;
    return std::clamp(int(std::lround(wheel.offset / kRowHeight)), 0, wheel.rows - 1);
}

void PickerView::selectRow(int row, int component, bool animated) {
    if (component < 0 || component >= numberOfComponents()) return;
    settle(component, row, animated, false);
}

void PickerView::settle(int component, int row, bool animated, bool notify) {
    Wheel& wheel = wheels_[size_t(component)];
    if (wheel.rows == 0) return;
    row = std::clamp(row, 0, wheel.rows - 1);
    const qreal target = row * kRowHeight;
    wheel.anim->stop();
    if (animated && ScrollView::animationsEnabled()) {
        wheel.anim->setStartValue(wheel.offset);
        wheel.anim->setEndValue(target);
        wheel.anim->start();
    }
    // The selection is the target at once, even while the wheel still turns.
    wheel.offset = target;
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    if (notify && delegate_) delegate_->didSelectRow(*this, row, component);
}

QString PickerView::selectedTitles() const {
    QStringList titles;
    for (int c = 0; c < numberOfComponents(); ++c) {
        const int row = selectedRowInComponent(c);
        if (row >= 0 && delegate_) titles << delegate_->titleForRow(const_cast<PickerView&>(*this), row, c);
    }
    return titles.join(QStringLiteral(" "));
}

QRectF PickerView::componentRect(int component) const {
    const int n = std::max(1, numberOfComponents());
    const qreal w = qreal(width()) / n;
    return {component * w, 0, w, qreal(height())};
}

int PickerView::componentAt(int x) const {
    if (numberOfComponents() == 0) return -1;
    return std::clamp(int(x * numberOfComponents() / std::max(1, width())), 0, numberOfComponents() - 1);
}

void PickerView::mousePressEvent(QMouseEvent* event) {
    dragging_ = componentAt(int(event->position().x()));
    if (dragging_ < 0) return;
    Wheel& wheel = wheels_[size_t(dragging_)];
    wheel.anim->stop();
    pressY_ = event->position().y();
    pressOffset_ = wheel.offset;
    moved_ = false;
}

void PickerView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ < 0) return;
    Wheel& wheel = wheels_[size_t(dragging_)];
    const qreal dy = event->position().y() - pressY_;
    if (std::abs(dy) > 3) moved_ = true;
    wheel.offset = std::clamp(pressOffset_ - dy, -kRowHeight / 2.0, (wheel.rows - 0.5) * kRowHeight);
    update();
}

void PickerView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ < 0) return;
    const int component = dragging_;
    dragging_ = -1;
    Wheel& wheel = wheels_[size_t(component)];
    int row = int(std::lround(wheel.offset / kRowHeight));
    if (!moved_) {
        // A tap above or below the band turns the wheel to the tapped row.
        row += int(std::lround((event->position().y() - height() / 2.0) / kRowHeight));
    }
    settle(component, row, true, true);
}

void PickerView::wheelEvent(QWheelEvent* event) {
    const int component = componentAt(int(event->position().x()));
    if (component < 0) return;
    const int step = event->angleDelta().y() > 0 ? -1 : 1;
    settle(component, selectedRowInComponent(component) + step, true, true);
}

void PickerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal mid = height() / 2.0;
    p.setPen(QPen(QColor(200, 199, 204), 1));
    p.drawLine(QPointF(0, mid - kRowHeight / 2.0), QPointF(width(), mid - kRowHeight / 2.0));
    p.drawLine(QPointF(0, mid + kRowHeight / 2.0), QPointF(width(), mid + kRowHeight / 2.0));
    if (!delegate_) return;
    for (int c = 0; c < numberOfComponents(); ++c) {
        const Wheel& wheel = wheels_[size_t(c)];
        const QRectF column = componentRect(c);
        const int first = std::max(0, int(std::floor((wheel.offset - mid) / kRowHeight)));
        const int last = std::min(wheel.rows - 1, int(std::ceil((wheel.offset + mid) / kRowHeight)));
        for (int row = first; row <= last; ++row) {
            const qreal centre = mid + row * kRowHeight - wheel.offset;
            // Rows fade and shrink away from the band, as on a drum.
            const qreal distance = std::min(1.0, std::abs(centre - mid) / mid);
            p.setOpacity(1.0 - 0.7 * distance);
            QFont f = font();
            f.setPixelSize(std::max(10, int(font().pixelSize() * (1.0 - 0.2 * distance))));
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRectF(column.left(), centre - kRowHeight / 2.0, column.width(), kRowHeight), Qt::AlignCenter,
                       delegate_->titleForRow(*this, row, c));
        }
        p.setOpacity(1);
    }
}

}  // namespace ui
