#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>

#include "ui/NavigationController.h"

#include <QLabel>
class QWidget;

namespace mirvale {

// Every stack of the app's own screens. It gives the stack the brand bar and
// its own drag to go back: the user drags anywhere to the right, the whole
// window content follows the finger, and the screen below shows behind it as
// the screenshot taken when the top screen was pushed, slightly smaller and
// darkened. Released far enough right, the top screen is popped.
class VARQNavigationController : public ui::NavigationController {
    Q_OBJECT
public:
    explicit VARQNavigationController(ui::ViewController* root = nullptr, QObject* parent = nullptr);
    ~VARQNavigationController() override;

    bool canDragBack() const { return canDragBack_; }
    void setCanDragBack(bool canDragBack);
    bool isMoving() const { return isMoving_; }

    void pushViewController(ui::ViewController* controller, bool animated) override;
    ui::ViewController* popViewController(bool animated) override;

    // One screenshot per push, the newest last.
    const QList<QImage>& screenShotsList() const { return screenShotsList_; }
    // The window's root view as it looks now; null when there is nothing to
    // capture.
    QImage capture() const;

    // One frame of the drag, at `x` points right of where it began.
    void moveViewWithX(double x);
    // The layer under the root view that holds the screenshot and the mask
    // (null before the first drag).
    QWidget* backgroundView() const { return backgroundView_; }
    QWidget* blackMask() const { return blackMask_; }
    QLabel* lastScreenShotView() const { return lastScreenShotView_; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool stackPointerEvent(const PointerEvent& event) override;

private:
    static constexpr char kDragKey[] = "dragBack";
    // A press has to travel this far before it counts as a drag at all, so taps
    // and tiny jitters keep reaching the screens.
    static constexpr double kSlop = 4.0;

    // Stacks that appeared and still want their first screenshot.
    static QList<QPointer<VARQNavigationController>>& waitingForFirstShot();
    static void takeFirstShots();

    void beginDrag(QPointF point);
    void endDrag(QPointF point, bool cancelled);
    void finishAt(double offset, bool pop);

    QList<QImage> screenShotsList_;
    bool canDragBack_ = true;
    bool isMoving_ = false;
    // The press that may turn into a drag.
    bool tracking_ = false;
    QPointF pressPoint_;
    QPointF startTouch_;
    QPointer<QWidget> backgroundView_;
    QPointer<QWidget> blackMask_;
    QPointer<QLabel> lastScreenShotView_;
};

}  // namespace mirvale
