#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ui {

class BarButtonItem;

// What a screen shows in its navigation bar: a title (or a title widget),
// left and right items, and whether the bar's back button is hidden.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QWidget* titleView() const { return titleView_; }
    // Takes ownership of the widget.
    void setTitleView(QWidget* view);

    BarButtonItem* leftBarButtonItem() const;
    BarButtonItem* rightBarButtonItem() const;
    // The item takes ownership; the previous item is deleted.
    void setLeftBarButtonItem(BarButtonItem* item);
    void setRightBarButtonItem(BarButtonItem* item);

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    QString title_;
    QPointer<QWidget> titleView_;
    QPointer<BarButtonItem> left_;
    QPointer<BarButtonItem> right_;
    bool hidesBackButton_ = false;
};

}  // namespace ui
