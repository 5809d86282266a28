#pragma once

#include <QString>
#include <optional>

#include "chatkit/ConversationListController.h"

namespace mirvale {

// The first tab's root screen: the recent conversations under the title
// "会诊", with the personal-centre button at the right of the bar.
class RConversationListController : public chatkit::ConversationListController {
    Q_OBJECT
public:
    static constexpr int kRightButtonWidth = 80;
    static constexpr int kRightButtonHeight = 30;
    static constexpr int kRightButtonFontSize = 15;

    explicit RConversationListController(QObject* parent = nullptr);

    // Right bar button, 80 by 30, content to the right: navigationRightButtonAction.
    void addRightBarButtonItemWithText(const std::optional<QString>& text, const std::optional<QString>& imageName);
    // Pushes the personal centre on this screen's stack (nothing while the app has none).
    void navigationRightButtonAction();

protected:
    void viewDidLoad() override;
};

}  // namespace mirvale
