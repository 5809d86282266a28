#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

#include <functional>

#include "ui/ViewController.h"

namespace ui {

struct AlertAction {
    enum class Style { Default, Cancel, Destructive };
    QString title;
    Style style = Style::Default;
    // Runs once the alert has gone; may be empty.
    std::function<void()> handler;
};

// How the buttons of an alert or sheet look when the caller asks for its own
// look (white buttons with black titles, say); all buttons share it.
struct AlertButtonLook {
    QColor text{Qt::black};
    QColor background{Qt::white};
    QColor pressedText{Qt::white};
    QColor pressedBackground{Qt::gray};
    int pixelSize = 15;
};

// Every modal alert and action sheet of the app. Presented like any screen
// (over the screen below, which stays on show); pressing a button dismisses it
// and then runs that action's handler.
//
// This is also the one place tests answer alerts: presentedAlerts() lists the
// alerts on show, tapAction() presses a button, and an answerer set with
// setAnswerer() is called each time an alert has appeared.
class AlertController : public ViewController {
    Q_OBJECT
public:
    enum class Style { Alert, ActionSheet };
    static constexpr double kFadeSeconds = 0.2;
    // The white rounded panels the buttons sit on.
    static constexpr QColor kPanelFill{250, 250, 250};
    static constexpr qreal kPanelRadius = 12;

    AlertController(const QString& title, const QString& message, Style style = Style::Alert,
                    QObject* parent = nullptr);
    ~AlertController() override;

    void addAction(const AlertAction& action);
    void addAction(const QString& title, AlertAction::Style style, std::function<void()> handler = {});
    const QList<AlertAction>& actions() const { return actions_; }
    QString title() const { return title_; }
    QString message() const { return message_; }
    Style preferredStyle() const { return style_; }
    int indexOfAction(const QString& title) const;
    // Before the alert is shown.
    void setButtonLook(const AlertButtonLook& look) { look_ = look; }

    // As the user's press of the button: ignored for an index out of range or
    // once a button has been pressed.
    void tapAction(int index);
    bool tapAction(const QString& title);
    bool isDismissing() const { return tapped_; }

    // Presents over the main window's top screen; without one the alert is
    // dropped.
    void show(bool animated = true);

    // The seam.
    static QList<AlertController*> presentedAlerts();
    static AlertController* topAlert();
    using Answerer = std::function<void(AlertController&)>;
    // Null: no answerer. Returns the previous one.
    static Answerer setAnswerer(Answerer answerer);

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The box (or sheet) inside the dimmed full-window view; a subclass may
    // build another look, calling tapAction from its buttons.
    virtual QWidget* buildContent(QWidget* container);

private:
    QString title_;
    QString message_;
    Style style_;
    QList<AlertAction> actions_;
    bool tapped_ = false;
    std::optional<AlertButtonLook> look_;
};

}  // namespace ui
