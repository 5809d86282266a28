#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "ui/NotificationCenter.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
}

namespace mirvale {

// The base of nearly every screen of the app: grey background, brand-blue
// bar with white title and items, ready-made bar buttons with overridable
// hooks, keyboard hooks while the screen shows, and the drag-back of its
// stack switched by the not-to-be-left mark. Subclasses call the base first
// in every life-cycle hook they override.
class VARQBaseViewController : public ui::ViewController {
    Q_OBJECT
public:
    // The right bar button of the app's screens: 80 × 30 points, an optional
    // white 15-point title and an optional image, its content at the right
    // edge. The caller connects its click.
    static ui::Button* makeRightBarButton(const std::optional<QString>& text,
                                          const std::optional<QString>& imageName);

    explicit VARQBaseViewController(QObject* parent = nullptr);
    ~VARQBaseViewController() override;

    // A screen that must not be left by going back: no back button, no drag
    // back. Takes effect at the next will-appear.
    bool canNotGoBack() const { return canNotGoBack_; }
    void setCanNotGoBack(bool value) { canNotGoBack_ = value; }
    // A flag for subclasses; the base never reads it.
    bool internetInfoHasShowed() const { return internetInfoHasShowed_; }
    void setInternetInfoHasShowed(bool value) { internetInfoHasShowed_ = value; }

    // Back button ("goBack2") on the left: pops this screen.
    void addLeftBarButtonItem();
    // An empty left item, which also hides the stack's own back button.
    void hideLeftBarButtonItem();
    // Personal-centre button ("icon_182") on the left: gotoPersonalCenter.
    void addLeftBarButtonItemWithPersonalCenter();
    // Right button with a white 15-point title and/or an image, 80 by 30,
    // content to the right: navigationRightButtonAction. Neither given: an
    // empty button that still calls the hook.
    void addRightBarButtonItemWithText(const std::optional<QString>& text,
                                       const std::optional<QString>& imageName);

    virtual void gotoPersonalCenter() {}
    virtual void navigationRightButtonAction(QObject* sender);
    void barLeftButtonClick();

    // Switches the drag-back of this screen's stack, when it is one of ours.
    void setCanDragBack(bool canDragBack);

    // Height of `text` laid out in `labelWidth` with `font` and the line
    // spacing between lines; not rounded.
    static double tableviewRowHeightWithLineSpacing(double lineSpacing, double labelWidth,
                                                    const QFont& font, const QString& text);

    // One request at a time: a screen calls beginRequest() as it sends one
    // and endRequest() in every completion, and ignores presses of its
    // submit buttons while isRequestRunning().
    void beginRequest() { requestRunning_ = true; }
    void endRequest() { requestRunning_ = false; }
    bool isRequestRunning() const { return requestRunning_; }

    // Spinner without caption on this screen's view, no auto-hide.
    void showHUD();
    void hideHUD();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    virtual void keyboardWillShow(const ui::Notification& /*notification*/) {}
    virtual void keyboardWillHide(const ui::Notification& /*notification*/) {}

private:
    // The toolkit's button centres its content; a right inset of the unused
    // width puts the content at the left edge, a left inset at the right edge.
    static QMargins leftAligned(const QSize& frame, double contentWidth);
    static QMargins rightAligned(const QSize& frame, double contentWidth);

    void observeKeyboard(bool on);

    bool canNotGoBack_ = false;
    bool internetInfoHasShowed_ = false;
    bool requestRunning_ = false;
};

}  // namespace mirvale
