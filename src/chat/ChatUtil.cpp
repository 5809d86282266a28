#include "chat/ChatUtil.h"

#include "chat/ChatTexts.h"
#include "ui/Application.h"
#include "ui/ProgressHud.h"
#include "ui/Window.h"

namespace mirvale {

ChatError ChatUtil::errorWithText(const QString& text) {
    return chattexts::glueError(chattexts::kChatUtilDomain, text);
}

ui::ProgressHud* ChatUtil::showProgressText(const QString& text, double duration) {
    ui::Window* window = ui::Application::mainWindow();
    if (!window) return nullptr;
    ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(window, true);
    hud->setDetailsLabelText(text);
    QFont font = hud->font();
    font.setPixelSize(kDetailsFontSize);
    hud->setDetailsLabelFont(font);
    hud->setMargin(kMargin);
    hud->setMode(ui::ProgressHud::Mode::Indeterminate);
    hud->hide(true, duration);
    return hud;
}

ui::ProgressHud* ChatUtil::showProgress() {
    ui::Window* window = ui::Application::mainWindow();
    return window ? ui::ProgressHud::showHudAddedTo(window, true) : nullptr;
}

void ChatUtil::hideProgress() {
    if (ui::Window* window = ui::Application::mainWindow()) ui::ProgressHud::hideHudForView(window, true);
}

ui::MessageBarStyle ChatUtil::styleForType(int type) {
    switch (type) {
        case 2:
            return ui::MessageBarStyle::Error;
        case 3:
            return ui::MessageBarStyle::Success;
        default:
            return ui::MessageBarStyle::Information;
    }
}

void ChatUtil::showNotificationWithTitle(const QString& title, const QString& subtitle, int type, double duration) {
    ui::MessageBar::showMessage(title, subtitle, styleForType(type), duration);
}

void ChatUtil::showNotificationWithTitle(const QString& title, const QString& subtitle, int type) {
    showNotificationWithTitle(title, subtitle, type, kNotificationSeconds);
}

void ChatUtil::hideNotification() { ui::MessageBar::hideAll(); }

}  // namespace mirvale
