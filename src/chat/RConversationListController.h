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
    explicit RConversationListController(QObject* parent = nullptr);

    // The app's right bar button (see VARQBaseViewController::makeRightBarButton): navigationRightButtonAction.
    void addRightBarButtonItemWithText(const std::optional<QString>& text, const std::optional<QString>& imageName);
    // Pushes the personal centre on this screen's stack (nothing while the app has none).
    void navigationRightButtonAction();

protected:
    void viewDidLoad() override;
};

}  // namespace mirvale
