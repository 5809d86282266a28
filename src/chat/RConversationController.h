#pragma once

#include "chatkit/ConversationViewController.h"

namespace mirvale {

// A chat screen of the app: the component's conversation screen with the
// orange back button, and a title that only its opener sets.
class RConversationController : public chatkit::ConversationViewController {
    Q_OBJECT
public:
    static constexpr int kBackButtonWidth = 50;
    static constexpr int kBackButtonHeight = 30;

    RConversationController(OpenBy openBy, const QString& id, QObject* parent = nullptr);

    void addLeftBarButtonItem();
    void barLeftButtonClick();

protected:
    void viewDidLoad() override;
    // The opener gives the title; the conversation never does.
    void setupNavigationItemTitleWithConversation(realtime::ConversationPtr conversation) override;
};

}  // namespace mirvale
