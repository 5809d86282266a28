#include "ui/NavigationItem.h"

#include "ui/BarButtonItem.h"

namespace ui {

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

BarButtonItem* NavigationItem::leftBarButtonItem() const { return left_; }
BarButtonItem* NavigationItem::rightBarButtonItem() const { return right_; }

void NavigationItem::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget* view) {
    if (view == titleView_) return;
    delete titleView_.data();
    titleView_ = view;
    if (view) {
        view->setParent(nullptr);
        // Owned here: gone with the item even when the bar never showed it.
        connect(this, &QObject::destroyed, view, [view] { delete view; });
    }
    emit changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item) {
    if (item == left_) return;
    delete left_.data();
    left_ = item;
    if (item) item->setParent(this);
    emit changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item) {
    if (item == right_) return;
    delete right_.data();
    right_ = item;
    if (item) item->setParent(this);
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    if (hides == hidesBackButton_) return;
    hidesBackButton_ = hides;
    emit changed();
}

}  // namespace ui
