#pragma once

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace ui {

class ViewController;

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

    // The root screen: the window owns it, shows its view as the root widget
    // and deletes the previous root screen. It appears while the window shows.
    void setRootViewController(ViewController* controller);
    ViewController* rootViewController() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeRoot(QWidget* widget);

    QPointer<QWidget> root_;
    QPointer<ViewController> rootController_;
};

}  // namespace ui
