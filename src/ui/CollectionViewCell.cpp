#include "ui/CollectionViewCell.h"

#include <QPainter>

#include "ui/Accessibility.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier) {
    Accessibility::install();
    content_ = new QWidget(this);
}

void CollectionViewCell::resizeEvent(QResizeEvent*) { content_->setGeometry(rect()); }

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void CollectionViewCell::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void CollectionViewCell::setSelectedBackgroundColor(const QColor& color) {
    selectedBackground_ = color;
    update();
}

void CollectionViewCell::prepareForReuse() {
    selected_ = highlighted_ = false;
    update();
}

void CollectionViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor fill = (selected_ || highlighted_) && selectedBackground_.isValid() ? selectedBackground_ : background_;
    if (fill.alpha() > 0) p.fillRect(rect(), fill);
}

}  // namespace ui
