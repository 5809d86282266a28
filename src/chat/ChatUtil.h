#pragma once

#include <QString>

#include "chat/ChatError.h"
#include "ui/MessageBar.h"

namespace ui {
class ProgressHud;
}

namespace mirvale {

// The chat glue's drop-down message bar, its overlay on the application's
// window and its errors. Runs on the GUI thread.
class ChatUtil {
public:
    // How long a chat message bar stays unless a caller says otherwise.
    static constexpr double kNotificationSeconds = 1.0;
    static constexpr int kTypeInformation = 0;
    static constexpr int kTypeError = 2;
    static constexpr int kTypeSuccess = 3;

    // An error of the chat glue's own domain, code 0.
    static ChatError errorWithText(const QString& text);
    // A spinner with the text on the delegate's window, hidden after `duration` seconds.
    static ui::ProgressHud* showProgressText(const QString& text, double duration);
    static ui::ProgressHud* showProgress();
    static void hideProgress();
    // Types 0 and 1 information, 2 error, 3 success; any other type shows as information.
    static void showNotificationWithTitle(const QString& title, const QString& subtitle, int type, double duration);
    static void showNotificationWithTitle(const QString& title, const QString& subtitle, int type);
    static void hideNotification();
    static ui::MessageBarStyle styleForType(int type);

private:
    static constexpr int kDetailsFontSize = 14;
    static constexpr int kMargin = 10;
};

}  // namespace mirvale
