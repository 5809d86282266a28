#include "ui/TabBarItem.h"

namespace ui {

TabBarItem::TabBarItem(QObject* parent) : QObject(parent) {}

void TabBarItem::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit changed();
}

void TabBarItem::setImage(const QImage& image) {
    image_ = image;
    emit changed();
}

void TabBarItem::setSelectedImage(const QImage& image) {
    selectedImage_ = image;
    emit changed();
}

void TabBarItem::setBadgeValue(const QString& badge) {
    if (badge == badge_ && badge.isNull() == badge_.isNull()) return;
    badge_ = badge;
    emit changed();
}

}  // namespace ui
