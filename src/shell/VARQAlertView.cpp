/*
 * Wraps the two system alert kinds behind one item-based interface. The constructor picks a kind
 * from the major system version: an AlertViewBlock below 8, otherwise an AlertController with the
 * cancel action first. showInController displays whichever exists. The delegate callback maps
 * button indexes back to the block set by setCancelBlock and to otherItemsArray_.
 */
#include "shell/VARQAlertView.h"

#include "ui/Device.h"
#include "ui/ViewController.h"

namespace mirvale {

VARQAlertView::VARQAlertView(const QString& title, const QString& message,
                             const std::optional<VARQAlertItem>& cancelItem,
                             const std::vector<VARQAlertItem>& otherItems)
    : otherItemsArray_(otherItems) {
    // The major number is the text before the first dot: "7.1" gives 7 and takes the alert view,
    // "8.0" gives 8 and takes the controller.
    if (ui::Device::systemVersion().section(u'.', 0, 0).toInt() < kAlertControllerVersion) {
        alertView_ = std::make_unique<AlertViewBlock>(title, message, cancelItem, std::vector<VARQAlertItem>{});
        for (const VARQAlertItem& item : otherItems) alertView_->addAlertItem(item);
        return;
    }
    alertController_ = new ui::AlertController(title, message);
    const auto cancelBlock = cancelItem ? cancelItem->block : std::function<void()>();
    // A cancel action is added whether or not a cancel item was given; without one its title is
    // empty and it runs nothing.
    alertController_->addAction(cancelItem ? cancelItem->title : QString(), ui::AlertAction::Style::Cancel,
                                [cancelBlock] {
                                    if (cancelBlock) cancelBlock();
                                });
    for (const VARQAlertItem& item : otherItems) {
        const auto block = item.block;
        alertController_->addAction(item.title, ui::AlertAction::Style::Default, [block] {
            if (block) block();
        });
    }
}

VARQAlertView::~VARQAlertView() {
    // Never presented: still ours.
    if (alertController_ && !alertController_->presentingViewController()) delete alertController_.data();
}

void VARQAlertView::showInController(ui::ViewController* controller) {
    if (alertView_) {
        // Ownership moves to the shown alert; alertView() keeps finding it through the weak
        // pointer until it is destroyed.
        shownAlertView_ = alertView_.release();
        shownAlertView_->show();
        return;
    }
    if (controller && alertController_) controller->presentViewController(alertController_, true);
}

void VARQAlertView::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    if (buttonIndex == 0) {
        if (cancelBlock_) cancelBlock_();
        return;
    }
    if (buttonIndex > 0 && buttonIndex <= int(otherItemsArray_.size())) {
        // Button n runs other item n − 1: with 3 other items, index 3 runs the third, and index 4
        // does nothing.
        if (const auto& block = otherItemsArray_[std::size_t(buttonIndex - 1)].block) block();
    }
}

}  // namespace mirvale
