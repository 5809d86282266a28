#include "shell/AlertViewBlock.h"

namespace mirvale {

AlertViewBlock::AlertViewBlock(const QString& title, const QString& message,
                               const std::optional<VARQAlertItem>& cancelItem,
                               const std::vector<VARQAlertItem>& otherItems, QObject* parent)
    : ui::AlertView(title, message, nullptr, cancelItem ? cancelItem->title : QString(), parent) {
    setDelegate(this);
    items_ = otherItems;
    for (const VARQAlertItem& item : otherItems) addButtonWithTitle(item.title);
    if (cancelItem) items_.insert(items_.begin(), *cancelItem);
}

int AlertViewBlock::addAlertItem(const VARQAlertItem& item) {
    const int index = addButtonWithTitle(item.title);
    items_.push_back(item);
    if (!delegate()) setDelegate(this);
    return index;
}

void AlertViewBlock::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    if (buttonIndex >= 0 && buttonIndex < int(items_.size())) {
        // Copied: the block may drop this view.
        const auto block = items_[std::size_t(buttonIndex)].block;
        items_.clear();
        if (block) block();
        return;
    }
    items_.clear();
}

}  // namespace mirvale
