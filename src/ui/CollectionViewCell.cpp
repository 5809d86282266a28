/*
 * A cell widget whose content view always fills it, carrying selected and highlighted flags plus
 * two colours for painting. When cellAsksForLayout reports that an event on the cell or its
 * content view calls for new layout, the cell replays a resize of the same size so a subclass's
 * resizeEvent redoes its layout. prepareForReuse clears both flags.
 */
#include "ui/CollectionViewCell.h"

#include <QPainter>
#include <QResizeEvent>

#include "ui/Accessibility.h"
#include "ui/CellReuseBooks.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier) {
    Accessibility::install();
    content_ = new QWidget(this);
    // The filter lets the cell see the content view's events and decide whether to lay out again.
    content_->installEventFilter(this);
}

void CollectionViewCell::resizeEvent(QResizeEvent*) { content_->setGeometry(rect()); }

bool CollectionViewCell::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Checked after the base class has handled the event; the base result is returned unchanged.
    if (cellAsksForLayout(*this, this, *event)) layOutForContent();
    return handled;
}

bool CollectionViewCell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && cellAsksForLayout(*this, watched, *event)) layOutForContent();
    return QWidget::eventFilter(watched, event);
}

void CollectionViewCell::layOutForContent() {
    // A resize from the current size to the same size, so resizeEvent overrides relayout without
    // the size changing.
    QResizeEvent same(size(), size());
    resizeEvent(&same);
}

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
    // The selected colour is used only if valid; with the default transparent background, alpha 0
    // means nothing is painted.
    const QColor fill = (selected_ || highlighted_) && selectedBackground_.isValid() ? selectedBackground_ : background_;
    if (fill.alpha() > 0) p.fillRect(rect(), fill);
}

}  // namespace ui
