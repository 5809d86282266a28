#pragma once

#include <optional>
#include <vector>

#include "shell/VARQAlertController.h"
#include "ui/AlertView.h"

namespace mirvale {

// An older-system alert view that runs its items' blocks itself: one item
// per button, in button order (the cancel item first when there is one).
// The list goes once a button has been pressed.
class AlertViewBlock : public ui::AlertView, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    AlertViewBlock(const QString& title, const QString& message, const std::optional<VARQAlertItem>& cancelItem,
                   const std::vector<VARQAlertItem>& otherItems, QObject* parent = nullptr);

    // Adds a button for the item; makes this view its own delegate unless it
    // has another. Returns the button's index.
    int addAlertItem(const VARQAlertItem& item);
    std::vector<VARQAlertItem>& alertItems() { return items_; }

    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    std::vector<VARQAlertItem> items_;
};

}  // namespace mirvale
