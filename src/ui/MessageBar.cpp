#include "ui/MessageBar.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/AccessibleRoles.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace ui {
namespace {
constexpr int kStatusBar = 20;
constexpr int kPadding = 10;
constexpr int kIconSide = 30;

QWidget* hostWindow() {
    if (Window* w = Application::mainWindow()) return w;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Window*>(w) && w->isVisible()) return w;
    }
    return nullptr;
}
}  // namespace

std::deque<MessageBar::Message>& MessageBar::queue() {
    static std::deque<Message> messages;
    return messages;
}

QPointer<MessageBar>& MessageBar::shown() {
    static QPointer<MessageBar> bar;
    return bar;
}

QColor MessageBar::colorFor(MessageBarStyle style) {
    switch (style) {
    case MessageBarStyle::Information: return QColor(44, 62, 80, 235);
    case MessageBarStyle::Error: return QColor(231, 76, 60, 235);
    case MessageBarStyle::Success: return QColor(39, 174, 96, 235);
    }
    return QColor(44, 62, 80, 235);
}

void MessageBar::showMessage(const QString& title, const QString& description, MessageBarStyle style,
                             double durationSeconds, std::function<void()> onTap) {
    queue().push_back({title, description, style, durationSeconds, std::move(onTap)});
    if (!shown()) showNext();
}

void MessageBar::hideAll() {
    queue().clear();
    if (shown()) shown()->dismiss(false);
}

MessageBar* MessageBar::current() { return shown(); }
int MessageBar::queuedCount() { return static_cast<int>(queue().size()); }

void MessageBar::showNext() {
    while (!queue().empty() && !shown()) {
        Message message = std::move(queue().front());
        queue().pop_front();
        QWidget* host = hostWindow();
        if (!host) continue;  // nowhere to show it
        auto* bar = new MessageBar(message, host);
        shown() = bar;
        bar->move(0, -bar->height());
        bar->show();
        bar->raise();
        QPointer<MessageBar> guard(bar);
        Animation::animateFrame(bar, QRect(0, 0, bar->width(), bar->height()), seconds(kSlideSeconds),
                                AnimationCurve::EaseOut, [guard](bool finished) {
                                    if (!guard || !finished || guard->leaving_) return;
                                    guard->stayTimer_.start(seconds(guard->seconds_), false,
                                                            [guard] {
                                                                if (guard) guard->dismiss(true);
                                                            });
                                });
    }
}

MessageBar::MessageBar(const Message& message, QWidget* host)
    : QWidget(host),
      title_(message.title),
      description_(message.description),
      style_(message.style),
      seconds_(message.seconds),
      onTap_(message.onTap) {
    AccessibleRoles::setRole(this, QAccessible::AlertMessage);
    setProperty("ui.keepOnTop", true);
    setAccessibleName(description_.isEmpty() ? title_ : title_ + QLatin1Char('\n') + description_);
    const int w = host->width();
    const int textX = kPadding * 2 + kIconSide;
    const int textW = w - textX - kPadding;
    titleLabel_ = new QLabel(title_, this);
    descriptionLabel_ = new QLabel(description_, this);
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    QFont descriptionFont = font();
    descriptionFont.setPixelSize(13);
    descriptionLabel_->setFont(descriptionFont);
    int y = kStatusBar + kPadding;
    for (QLabel* l : {titleLabel_, descriptionLabel_}) {
        l->setWordWrap(true);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        if (l->text().isEmpty()) {
            l->hide();
            continue;
        }
        const int h = l->heightForWidth(textW);
        l->setGeometry(textX, y, textW, h);
        y += h + 2;
    }
    const int h = std::max(y + kPadding - 2, kStatusBar + kIconSide + 2 * kPadding);
    resize(w, h);
}

void MessageBar::dismiss(bool animated) {
    if (leaving_) return;
    leaving_ = true;
    stayTimer_.stop();
    QPointer<MessageBar> guard(this);
    auto gone = [guard] {
        if (!guard) return;
        guard->QWidget::hide();
        guard->deleteLater();
        if (shown() == guard) shown() = nullptr;
        showNext();
    };
    if (!animated) {
        Animation::stop(this, QStringLiteral("frame"));
        gone();
        return;
    }
    Animation::animateFrame(this, QRect(0, -height(), width(), height()), seconds(kSlideSeconds),
                            AnimationCurve::EaseIn, [gone](bool) { gone(); });
}

void MessageBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

void MessageBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!rect().contains(event->position().toPoint()) || leaving_) return;
    auto onTap = onTap_;
    dismiss(true);
    if (onTap) onTap();
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colorFor(style_));
    // The style's sign in a ring.
    const QRectF ring(kPadding + 1, kStatusBar + kPadding + 1, kIconSide - 2, kIconSide - 2);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    const QPointF c = ring.center();
    QPen mark(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    switch (style_) {
    case MessageBarStyle::Success: {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-6.5, 0.5));
        tick.lineTo(c + QPointF(-2, 5));
        tick.lineTo(c + QPointF(6.5, -4.5));
        painter.drawPath(tick);
        break;
    }
    case MessageBarStyle::Error:
        painter.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        painter.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
        break;
    case MessageBarStyle::Information:
        painter.drawPoint(c + QPointF(0, -6));
        painter.drawLine(c + QPointF(0, -1.5), c + QPointF(0, 6.5));
        break;
    }
}

}  // namespace ui
