/*
 * Keeps one process-wide logical screen size and a fixed-size top-level widget built to that size.
 * The window holds a single root widget that fills it, and optionally a root view controller whose
 * view serves as that widget. The size is read from MIRVALE_SCREEN_SIZE on first use.
 * setLogicalSize only affects windows built afterwards, because the constructor fixes the size
 * once. While the window is visible, setRootViewController runs appearance transitions on the
 * outgoing and incoming controllers; showEvent and hideEvent do the same for the current
 * controller.
 */
#include "ui/Window.h"

#include <QPalette>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "ui/Application.h"
#include "ui/ViewController.h"

namespace ui {
namespace {

QSize initialSize() {
    const QString sizeText = qEnvironmentVariable("MIRVALE_SCREEN_SIZE");
    // The anchored pattern must match the whole value, with three or four digits on each side. For
    // example, "1080x1920" gives 1080 by 1920, while "80x600", "375x667px" or an unset variable
    // fall back to 375 by 667.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{3,4})x(\\d{3,4})")));
    const auto match = pattern.match(sizeText);
    if (match.hasMatch()) return {match.captured(1).toInt(), match.captured(2).toInt()};
    return {375, 667};
}

// The function-local static reads the environment only on the first call; setLogicalSize later
// writes into the same object.
QSize& sizeStorage() {
    static QSize size = initialSize();
    return size;
}

}  // namespace

QSize Screen::logicalSize() { return sizeStorage(); }
void Screen::setLogicalSize(QSize size) { sizeStorage() = size; }

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window) {
    setFixedSize(Screen::logicalSize());
    setWindowTitle(QStringLiteral("Mirvale"));
    // Without auto-fill, the colour set on the palette's Window role would not be painted behind
    // the children.
    setAutoFillBackground(true);
    setBackgroundColor(Qt::white);
}

void Window::setBackgroundColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void Window::makeKeyAndVisible() {
    // With no shared application, the window is still shown and raised but is not recorded as the
    // key window.
    if (auto* app = Application::shared()) app->setKeyWindow(this);
    show();
    raise();
    activateWindow();
}

void Window::setRootWidget(QWidget* widget) {
    // Passing the current root again does nothing; otherwise the widget about to be placed would
    // be scheduled for deletion.
    if (root_ == widget) return;
    // The replaced root is deleted later, on the event loop, so callers must not keep using it.
    if (root_) root_->deleteLater();
    placeRoot(widget);
}

void Window::placeRoot(QWidget* widget) {
    root_ = widget;
    if (widget) {
        widget->setParent(this);
        widget->setGeometry(rect());
        widget->show();
        // Lowering keeps the root beneath any other children of the window.
        widget->lower();
    }
}

void Window::setRootViewController(ViewController* controller) {
    if (controller == rootController_) return;
    // Held as a QPointer, so the later steps see null if the old controller was already destroyed.
    QPointer<ViewController> old = rootController_;
    const bool shown = isVisible();
    if (old && shown) old->beginAppearanceTransition(false, false);
    rootController_ = controller;
    // A root that is not the old controller's view is deleted; the old controller's view is left
    // to that controller.
    if (root_ && (!old || root_ != old->view())) root_->deleteLater();
    if (root_) root_->hide();
    if (controller) {
        controller->setParent(this);
        placeRoot(controller->view());
    } else {
        // With no controller, the window is left without any root widget.
        root_ = nullptr;
    }
    // The old controller finishes disappearing before the new one begins appearing, and it is only
    // deleted after that.
    if (old) {
        if (shown) old->endAppearanceTransition();
        old->deleteLater();
    }
    // When the window is hidden, the new controller gets no transition here; showEvent gives it
    // one when the window appears.
    if (controller && shown) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

ViewController* Window::rootViewController() const { return rootController_; }

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (rootController_) {
        rootController_->beginAppearanceTransition(true, false);
        rootController_->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (rootController_) {
        rootController_->beginAppearanceTransition(false, false);
        rootController_->endAppearanceTransition();
    }
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the root stretched over the window's whole rectangle.
    if (root_) root_->setGeometry(rect());
}

}  // namespace ui
