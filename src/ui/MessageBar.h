#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

#include "ui/Timer.h"

class QLabel;

namespace ui {

enum class MessageBarStyle { Information, Error, Success };

// The drop-down message bar: slides down over the top of the main window,
// stays for its duration and slides away; messages shown meanwhile wait
// their turn. A tap hides it at once.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSlideSeconds = 0.25;
    static constexpr double kDefaultSeconds = 3.0;

    static void showMessage(const QString& title, const QString& description, MessageBarStyle style,
                            double durationSeconds = kDefaultSeconds,
                            std::function<void()> onTap = {});
    // Hides the bar on show and drops the waiting ones.
    static void hideAll();
    // The bar on show, if any.
    static MessageBar* current();
    static int queuedCount();

    QString title() const { return title_; }
    QString description() const { return description_; }
    MessageBarStyle style() const { return style_; }
    static QColor colorFor(MessageBarStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Message {
        QString title;
        QString description;
        MessageBarStyle style;
        double seconds;
        std::function<void()> onTap;
    };
    MessageBar(const Message& message, QWidget* host);
    static void showNext();
    void dismiss(bool animated);

    QString title_;
    QString description_;
    MessageBarStyle style_;
    double seconds_;
    std::function<void()> onTap_;
    QLabel* titleLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    Timer stayTimer_;
    bool leaving_ = false;

    static std::deque<Message>& queue();
    static QPointer<MessageBar>& shown();
};

}  // namespace ui
