#pragma once

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace ui {

// The phone's logical screen. 375x667 unless a test or MIRVALE_SCREEN_SIZE
// ("WxH") asks for another.
class Screen {
public:
    static QSize logicalSize();
    static void setLogicalSize(QSize size);
};

// The one fixed-size portrait window the app shows.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    // Shows the window, raises and activates it, and makes it the
    // application's key window.
    void makeKeyAndVisible();

    // The widget that fills the window (the root screen's view); the window
    // takes it over and deletes the previous one.
    void setRootWidget(QWidget* widget);
    QWidget* rootWidget() const { return root_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> root_;
};

}  // namespace ui
