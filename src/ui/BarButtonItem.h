#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

// One item of a navigation bar: a custom widget of the caller's, or a title
// and/or image with an action, which the bar draws as a flat button in its
// tint colour.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    // The item takes ownership of the widget.
    explicit BarButtonItem(QWidget* customView, QObject* parent = nullptr);
    BarButtonItem(const QString& title, std::function<void()> action, QObject* parent = nullptr);
    BarButtonItem(const QImage& image, std::function<void()> action, QObject* parent = nullptr);
    ~BarButtonItem() override;

    // The custom widget, or the button made for a title/image item.
    QWidget* customView() const { return view_; }
    QString title() const { return title_; }
    QImage image() const { return image_; }
    void trigger();

private:
    void makeButton();

    QPointer<QWidget> view_;
    QString title_;
    QImage image_;
    std::function<void()> action_;
};

}  // namespace ui
