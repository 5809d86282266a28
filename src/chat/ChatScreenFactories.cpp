// The chat screens the navigator places.
#include "chat/RConversationListController.h"
#include "shell/ScreenFactories.h"

namespace mirvale {

std::unique_ptr<ui::ViewController> makeConversationListController() {
    return std::make_unique<RConversationListController>();
}

}  // namespace mirvale
