#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/AlertViewBlock.h"
#include "shell/VARQAlertController.h"
#include "ui/AlertController.h"
#include "ui/AlertView.h"

namespace ui {
class ViewController;
}

namespace mirvale {

// A system alert built from items (a title and a block each): the alert
// controller from system version 8, the older alert view before. The cancel
// item's button comes first.
class VARQAlertView : public ui::AlertViewDelegate {
public:
    static constexpr int kAlertControllerVersion = 8;

    VARQAlertView(const QString& title, const QString& message, const std::optional<VARQAlertItem>& cancelItem,
                  const std::vector<VARQAlertItem>& otherItems);
    ~VARQAlertView() override;

    // Before version 8 the alert view shows itself; from 8 the screen
    // presents the alert controller, animated.
    void showInController(ui::ViewController* controller);

    // For an alert view whose delegate a caller set to this wrapper: 0 runs
    // the cancel block, n the block of the n-th other item.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    AlertViewBlock* alertView() const { return alertView_ ? alertView_.get() : shownAlertView_.data(); }
    ui::AlertController* alertController() const { return alertController_; }
    const std::vector<VARQAlertItem>& otherItemsArray() const { return otherItemsArray_; }
    std::function<void()> cancelBlock() const { return cancelBlock_; }
    void setCancelBlock(std::function<void()> block) { cancelBlock_ = std::move(block); }

private:
    std::unique_ptr<AlertViewBlock> alertView_;
    // Once on show the alert view belongs to its alert.
    QPointer<AlertViewBlock> shownAlertView_;
    // Owned by this wrapper until presented, then by the presenting screen.
    QPointer<ui::AlertController> alertController_;
    std::vector<VARQAlertItem> otherItemsArray_;
    std::function<void()> cancelBlock_;
};

}  // namespace mirvale
