#pragma once

#include <QString>
#include <optional>

#include "chat/ChatError.h"

class QWidget;

namespace ui {
class ProgressHud;
}

namespace mirvale {

// The chat glue's overlays: spinners, texts, success and error icons on a
// view or on the application's window, and the network activity indicator.
// Runs on the GUI thread.
class ChatHUD {
public:
    static constexpr double kTextSeconds = 2.0;
    // A single-precision 0.3 widened, as the success and error overlays have always used.
    static constexpr double kResultSeconds = static_cast<double>(0.3f);
    static constexpr int kLabelFontSize = 22;
    static constexpr int kDetailsFontSize = 14;
    static constexpr int kMargin = 10;
    // Dynamic property of the application object that stands for the
    // status bar's network activity indicator.
    static constexpr char kNetworkIndicatorProperty[] = "networkActivityIndicatorVisible";

    static void chatAlert(const QString& text);
    // Shows the error (network errors with a fixed text); false when there is none.
    static bool chatAlertError(const std::optional<ChatError>& error);
    // True when there was no error.
    static bool chatFilterError(const std::optional<ChatError>& error);
    static void chatShowErrorAlert(const QString& text);
    static void chatShowSuccessAlert(const QString& text);
    static ui::ProgressHud* chatToast(const QString& text, double duration);
    static void chatShowNetworkIndicator();
    static void chatHideNetworkIndicator();
    static bool isNetworkIndicatorVisible();
    static ui::ProgressHud* chatShowProgress();
    static void chatHideProgress();
    static ui::ProgressHud* chatShowHUDText(const QString& text);
    static ui::ProgressHud* chatToast(const QString& text);
    static ui::ProgressHud* chatShowSuccess(const QString& text, QWidget* view = nullptr);
    static ui::ProgressHud* chatShowError(const QString& text, QWidget* view = nullptr);
    static ui::ProgressHud* chatShowText(const QString& text, QWidget* view = nullptr);
    static ui::ProgressHud* chatShowIcon(const QString& icon, QWidget* view = nullptr);
    static ui::ProgressHud* chatShowText(const QString& text, const QString& icon, QWidget* view = nullptr);
    // The application's window, where overlays without a view go.
    static QWidget* rootWindowView();
    // The overlay builder: text, icon (empty for none), on the view or the
    // window, hidden after `delay` seconds.
    static ui::ProgressHud* chatShowText(const QString& text, const QString& icon, QWidget* view, double delay);
    static ui::ProgressHud* chatShowHUD();
    static ui::ProgressHud* chatShowMessage(const QString& text, QWidget* view = nullptr);
    // Hides the newest overlay of the view (or the window) that no flow owns.
    static void chatHideHUD();
    static void chatHideHUDForView(QWidget* view);
    // A spinner that the flow which shows it hides itself (a reconnection's,
    // a forwarding's): the hides of its view pass it by, so another flow's
    // hide can never take it down in place of its own.
    static ui::ProgressHud* chatShowOwnedMessage(const QString& text, QWidget* view = nullptr);
    static void chatHideOwnedHUD(ui::ProgressHud* hud);

private:
    static QFont sized(const QFont& base, int pixels);
    static QWidget* target(QWidget* view);

    static constexpr char kOwnedProperty[] = "mirvale.ownedOverlay";
};

}  // namespace mirvale
