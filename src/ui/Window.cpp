#include "ui/Window.h"

#include <QPalette>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "ui/Application.h"

namespace ui {
namespace {

QSize initialSize() {
    const QString spec = qEnvironmentVariable("MIRVALE_SCREEN_SIZE");
    static const QRegularExpression pattern(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$"));
    const auto match = pattern.match(spec);
    if (match.hasMatch()) return {match.captured(1).toInt(), match.captured(2).toInt()};
    return {375, 667};
}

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
    setAutoFillBackground(true);
    setBackgroundColor(Qt::white);
}

void Window::setBackgroundColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void Window::makeKeyAndVisible() {
    if (auto* app = Application::shared()) app->setKeyWindow(this);
    show();
    raise();
    activateWindow();
}

void Window::setRootWidget(QWidget* widget) {
    if (root_ == widget) return;
    if (root_) root_->deleteLater();
    root_ = widget;
    if (widget) {
        widget->setParent(this);
        widget->setGeometry(rect());
        widget->show();
    }
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (root_) root_->setGeometry(rect());
}

}  // namespace ui
