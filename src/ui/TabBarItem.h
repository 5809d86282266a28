#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace ui {

// A tab's entry in the tab bar: title, image, selected image and badge.
class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // Shown while the tab is selected; the plain image when null.
    QImage selectedImage() const { return selectedImage_; }
    void setSelectedImage(const QImage& image);
    // Null: no badge; empty but not null: a badge without text (a dot).
    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString& badge);

signals:
    void changed();

private:
    QString title_;
    QImage image_;
    QImage selectedImage_;
    QString badge_;
};

}  // namespace ui
