/*
 * Adapts the chat component's conversation screen for the app. Construction installs the app's
 * input-bar arrangement. Loading the view adds a tinted back button at the left of the bar, and
 * clicking it pops this screen off its navigation stack. The title hook does nothing, so the bar
 * keeps the title its opener set.
 */
#include "chat/RConversationController.h"

#include "chat/ChatInputBarLayout.h"
#include "chat/ChatTexts.h"
#include "shell/Palette.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace mirvale {


RConversationController::RConversationController(OpenBy openBy, const QString& id, QObject* parent)
    : chatkit::ConversationViewController(openBy, id, parent) {
    // Every chat screen's input bar takes the app's arrangement.
    ChatInputBarLayout::install();
}

void RConversationController::viewDidLoad() {
    // The base screen loads first; setting the left item afterwards means this button replaces any
    // left item the base may have put there.
    chatkit::ConversationViewController::viewDidLoad();
    addLeftBarButtonItem();
}

void RConversationController::addLeftBarButtonItem() {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    const QImage image = ui::Image::tinted(ui::Image::named(QString::fromUtf8(chattexts::kBackImage)), palette::kBackTint);
    button->setImage(image);
    connect(button, &QAbstractButton::clicked, this, [this] { barLeftButtonClick(); });
    // Worked case: with a 22-wide image, the 50×30 frame gets a right inset of 28, so the image
    // sits flush left. An image 50 or wider gets an inset of 0.
    const QSize frame(kBackButtonWidth, kBackButtonHeight);
    button->setFixedSize(frame);
    // The button centres its content; a right inset of the unused width puts it at the left edge.
    button->setContentEdgeInsets(
        QMargins(0, 0, std::max(0, frame.width() - qRound(image.deviceIndependentSize().width())), 0));
    button->setAccessibleName(QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(button));
}

void RConversationController::barLeftButtonClick() {
    // Nothing happens when the screen is not on a navigation stack.
    if (ui::NavigationController* stack = navigationController()) stack->popViewController(true);
}

void RConversationController::setupNavigationItemTitleWithConversation(realtime::ConversationPtr) {}

}  // namespace mirvale
