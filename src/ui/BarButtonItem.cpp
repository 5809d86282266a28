#include "ui/BarButtonItem.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

namespace ui {

BarButtonItem::BarButtonItem(QWidget* customView, QObject* parent)
    : QObject(parent), view_(customView) {
    if (customView) customView->setParent(nullptr);
}

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent), title_(title), action_(std::move(action)) {
    makeButton();
}

BarButtonItem::BarButtonItem(const QImage& image, std::function<void()> action, QObject* parent)
    : QObject(parent), image_(image), action_(std::move(action)) {
    makeButton();
}

BarButtonItem::~BarButtonItem() {
    // The widget may sit in a bar that outlives the item.
    delete view_.data();
}

void BarButtonItem::trigger() {
    if (action_) action_();
}

void BarButtonItem::makeButton() {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    if (!title_.isEmpty()) button->setText(title_);
    if (!image_.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(image_)));
        button->setIconSize((image_.deviceIndependentSize()).toSize());
    }
    button->setToolButtonStyle(title_.isEmpty() ? Qt::ToolButtonIconOnly
                               : image_.isNull() ? Qt::ToolButtonTextOnly
                                                 : Qt::ToolButtonTextBesideIcon);
    button->setAccessibleName(title_);
    // The bar that shows it draws it in the bar's tint.
    button->setProperty("ui.barButton", true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-size: 15px; }"));
    connect(button, &QToolButton::clicked, this, [this] { trigger(); });
    view_ = button;
}

}  // namespace ui
