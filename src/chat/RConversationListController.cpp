/*
 * Customises the component's conversation list. Once it loads, it sets the list title from the
 * chat texts and adds a right bar button made by the app's shared factory. Clicking that button
 * opens the personal centre on this screen's own navigation stack.
 */
#include "chat/RConversationListController.h"

#include "chat/ChatTexts.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQBaseViewController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace mirvale {

RConversationListController::RConversationListController(QObject* parent)
    : chatkit::ConversationListController(parent) {}

void RConversationListController::viewDidLoad() {
    chatkit::ConversationListController::viewDidLoad();
    setTitle(QString::fromUtf8(chattexts::kListTitle));
    // No text and only the personal-centre image name are given, so the factory builds an image
    // button.
    addRightBarButtonItemWithText(std::nullopt, QString::fromUtf8(chattexts::kPersonalCenterImage));
}

void RConversationListController::addRightBarButtonItemWithText(const std::optional<QString>& text,
                                                                const std::optional<QString>& imageName) {
    ui::Button* button = VARQBaseViewController::makeRightBarButton(text, imageName);
    connect(button, &QAbstractButton::clicked, this, [this] { navigationRightButtonAction(); });
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(button));
}

void RConversationListController::navigationRightButtonAction() {
    // navigationController() may be null here, and it is passed on unchanged.
    openPersonalCenter(navigationController());
}

}  // namespace mirvale
