#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

#include "ui/ModalTransition.h"
#include "ui/ViewController.h"

class QAbstractButton;

namespace ui {
class Label;
}

namespace mirvale {

// One button of the modal alert: its title, the block that runs once the
// alert has gone, and its kind (0 action, 1 cancel, others keep the default
// title colour).
struct VARQAlertItem {
    QString title;
    std::function<void()> block;
    int type = 0;

    static VARQAlertItem item() { return {}; }
    static VARQAlertItem itemWithTitle(const QString& title, std::function<void()> block,
                                       int type = 0) {
        return {title, std::move(block), type};
    }
};

// The app's colours of the modal alert.
struct CustomColors {
    static QColor colorWithRed(unsigned red, unsigned green, unsigned blue);
    static QColor customGrayColor() { return colorWithRed(84, 84, 84); }
    static QColor customRedColor() { return colorWithRed(231, 76, 60); }
    static QColor customYellowColor() { return colorWithRed(241, 196, 15); }
    static QColor customGreenColor() { return colorWithRed(46, 204, 113); }
    static QColor customBlueColor() { return colorWithRed(52, 152, 219); }
    static QColor customAlphaView() { return QColor(0, 0, 0, qRound(0.7 * 255)); }
};

// The app's own confirmation dialog: a dark rounded box in the middle of the
// screen with a centred white message and a row of buttons, one per item.
// The screen behind dims while it shows and takes no touches; a button closes
// the alert and then runs its item's block.
class VARQAlertController : public ui::ViewController {
    Q_OBJECT
public:
    static constexpr double kSideMargin = 50;
    static constexpr double kMessageInset = 20;
    static constexpr double kButtonHeight = 40;
    static constexpr double kRuleWidth = 0.5;
    static constexpr int kFontSize = 15;
    static constexpr double kLineSpacing = 1.2;
    static constexpr double kCornerRadius = 8;
    static constexpr double kDimmedOpacity = 0.4;
    static constexpr QColor kActionTitleColor{76, 155, 255};
    static constexpr QColor kRuleColor{211, 211, 211};

    VARQAlertController(const QString& content, const QList<VARQAlertItem>& items,
                        QObject* parent = nullptr);

    const QList<VARQAlertItem>& itemsArray() const { return itemsArray_; }
    QString content() const { return content_; }

    // The message's height in the box for a screen `screenWidth` wide.
    double contentLabelHeight(double screenWidth) const;
    // Where the box sits on a screen of that size: centred, 50 from each side.
    QRectF boxRect(double screenWidth, double screenHeight) const;
    // As a tap on the button with that index.
    void buttonAction(int tag);

    QList<QAbstractButton*> buttons() const { return buttons_; }
    ui::Label* contentLabel() const { return contentLabel_; }

protected:
    void viewDidLoad() override;

private:
    class PresentingAnimator;
    class DismissingAnimator;
    class Transition;

    // Places the message, rules and buttons for the screen's width.
    void layoutForScreenWidth(double screenWidth);
    static QFont messageFont();

    QList<VARQAlertItem> itemsArray_;
    QString content_;
    QWidget* box_ = nullptr;
    ui::Label* contentLabel_ = nullptr;
    QWidget* horizontalRule_ = nullptr;
    QList<QAbstractButton*> buttons_;
    QList<QWidget*> verticalRules_;
    bool tapped_ = false;
};

}  // namespace mirvale
