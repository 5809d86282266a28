#include "ui/TabBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/AccessibleRoles.h"
#include "ui/Image.h"
#include "ui/TabBarItem.h"

namespace ui {
namespace {
constexpr int kImageSide = 25;
const QColor kBadgeColor(255, 59, 48);
}  // namespace

TabBar::TabBar(QWidget* parent) : QWidget(parent) {
    // Before anything asks for this widget's accessible interface.
    AccessibleRoles::install();
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("Tab bar"));
}

void TabBar::setItems(const QList<TabBarItem*>& items) {
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new TabBarButton(items[i], this);
        connect(button, &TabBarButton::clicked, this, [this, i] { emit tabTapped(i); });
        button->show();
        buttons_.append(button);
    }
    if (selected_ >= buttons_.size()) selected_ = buttons_.isEmpty() ? -1 : 0;
    setSelectedIndex(selected_ < 0 && !buttons_.isEmpty() ? 0 : selected_);
    layoutButtons();
}

QList<TabBarItem*> TabBar::items() const {
    QList<TabBarItem*> out;
    for (auto* b : buttons_) out.append(b->item());
    return out;
}

void TabBar::setSelectedIndex(int index) {
    selected_ = index;
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(i == index);
}

void TabBar::setTintColor(const QColor& color) {
    tint_ = color;
    for (auto* b : buttons_) b->update();
}

void TabBar::setBarTintColor(const QColor& color) {
    barTint_ = color;
    update();
}

void TabBar::setBackgroundImage(const QImage& image) {
    background_ = image;
    update();
}

QWidget* TabBar::buttonAt(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void TabBar::layoutButtons() {
    if (buttons_.isEmpty()) return;
    const int n = static_cast<int>(buttons_.size());
    for (int i = 0; i < n; ++i) {
        const int x0 = width() * i / n;
        const int x1 = width() * (i + 1) / n;
        buttons_[i]->setGeometry(x0, 0, x1 - x0, height());
    }
}

void TabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), barTint_);
    if (!background_.isNull()) painter.drawImage(rect(), background_);
    // Hairline that parts the bar from the screen above.
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 60));
}

TabBarButton::TabBarButton(TabBarItem* item, TabBar* bar) : QWidget(bar), item_(item), bar_(bar) {
    setCursor(Qt::PointingHandCursor);
    if (item) {
        connect(item, &TabBarItem::changed, this, [this] {
            refreshAccessibility();
            update();
        });
    }
    refreshAccessibility();
}

TabBarItem* TabBarButton::item() const { return item_; }

void TabBarButton::refreshAccessibility() {
    setAccessibleName(item_ ? item_->title() : QString());
    // A badge without text still needs words for a screen reader.
    const QString badge = item_ ? item_->badgeValue() : QString();
    setAccessibleDescription(!badge.isNull() && badge.isEmpty() ? QStringLiteral("●") : badge);
}

void TabBarButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
    AccessibleRoles::notifyStateChanged(this);
}

void TabBarButton::click() { emit clicked(); }

void TabBarButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TabBarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) click();
}

void TabBarButton::paintEvent(QPaintEvent*) {
    if (!item_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color = selected_ ? bar_->tintColor() : bar_->unselectedColor();
    QImage image = selected_ && !item_->selectedImage().isNull() ? item_->selectedImage() : item_->image();
    const QRect imageRect((width() - kImageSide) / 2, 5, kImageSide, kImageSide);
    if (!image.isNull()) painter.drawImage(imageRect, Image::tinted(image, color));

    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 33, width(), 14), Qt::AlignHCenter | Qt::AlignTop, item_->title());

    const QString badge = item_->badgeValue();
    if (!badge.isNull()) {
        QFont badgeFont = font;
        badgeFont.setPixelSize(12);
        const QFontMetrics metrics(badgeFont);
        // A badge without text is a smaller dot.
        const int h = badge.isEmpty() ? 10 : 18;
        const int w = badge.isEmpty() ? h : std::max(h, metrics.horizontalAdvance(badge) + 10);
        const QRect badgeRect(imageRect.right() - 6, 1, w, h);
        QPainterPath path;
        path.addRoundedRect(badgeRect, h / 2.0, h / 2.0);
        painter.fillPath(path, kBadgeColor);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
    }
}

}  // namespace ui
