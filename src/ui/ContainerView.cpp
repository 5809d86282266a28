#include "ui/ContainerView.h"

#include <QPalette>

namespace ui {

ContainerView::ContainerView(QWidget* parent) : QWidget(parent) {}

void ContainerView::setLayoutFunction(std::function<void()> layout) {
    layout_ = std::move(layout);
    relayout();
}

void ContainerView::setBackgroundColor(const QColor& color) {
    background_ = color;
    setAutoFillBackground(color.isValid() && color.alpha() > 0);
    // Fill with our own role: inside a scroll area a child would otherwise
    // take the viewport's role and paint its colour.
    setBackgroundRole(QPalette::Window);
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void ContainerView::relayout() {
    if (layout_) layout_();
}

void ContainerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

}  // namespace ui
