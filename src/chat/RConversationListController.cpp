#include "chat/RConversationListController.h"

#include <QFontMetricsF>

#include "chat/ChatTexts.h"
#include "shell/ScreenFactories.h"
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
    addRightBarButtonItemWithText(std::nullopt, QString::fromLatin1(chattexts::kPersonalCenterImage));
}

void RConversationListController::addRightBarButtonItemWithText(const std::optional<QString>& text,
                                                                const std::optional<QString>& imageName) {
    auto* button = new ui::Button(ui::Button::Type::System);
    const QSize frame(kRightButtonWidth, kRightButtonHeight);
    button->setFixedSize(frame);
    double contentWidth = 0;
    if (text) {
        button->setTitle(*text);
        button->setTitleColor(QColor(255, 255, 255));
        button->setFontSize(kRightButtonFontSize);
        contentWidth += QFontMetricsF(button->font()).horizontalAdvance(*text);
        button->setAccessibleName(*text);
    }
    if (imageName) {
        const QImage image = ui::Image::named(*imageName);
        button->setImage(image);
        contentWidth += image.deviceIndependentSize().width();
        if (!text) button->setAccessibleName(*imageName);
    }
    // The button centres its content; a left inset of the unused width puts it at the right edge.
    button->setContentEdgeInsets(QMargins(std::max(0, frame.width() - qRound(contentWidth)), 0, 0, 0));
    connect(button, &QAbstractButton::clicked, this, [this] { navigationRightButtonAction(); });
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(button));
}

void RConversationListController::navigationRightButtonAction() {
    ui::NavigationController* stack = navigationController();
    if (!stack) return;
    std::unique_ptr<ui::ViewController> personalCenter = makePersonalCenterController();
    if (personalCenter) stack->pushViewController(personalCenter.release(), true);
}

}  // namespace mirvale
