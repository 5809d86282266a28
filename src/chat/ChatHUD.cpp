/*
 * Static helpers that put transient overlays on a given view or, when none is given, on the
 * application's main window. Most text and icon paths end in the four-argument chatShowText, which
 * shows a label with an optional icon and schedules its own hide. chatShowMessage instead shows an
 * indeterminate spinner that stays until something hides it. Hides take the newest overlay on a
 * view that is not marked owned, so owned spinners are left for the flow that made them. The
 * network indicator is a dynamic property on the application object, not a widget.
 */
#include "chat/ChatHUD.h"

#include <QCoreApplication>
#include <QLabel>

#include "chat/ChatTexts.h"
#include "ui/Application.h"
#include "ui/ProgressHud.h"
#include "ui/Window.h"

namespace mirvale {

QFont ChatHUD::sized(const QFont& base, int pixels) {
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// A null view falls back to the main window; the result is still null when no window exists, and
// every show or hide path checks for that.
QWidget* ChatHUD::target(QWidget* view) { return view ? view : ChatHUD::rootWindowView(); }

void ChatHUD::chatAlert(const QString& text) { chatShowText(text); }

bool ChatHUD::chatAlertError(const std::optional<ChatError>& error) {
    if (!error) return false;
    // Network errors are recognised by their domain and shown with a fixed text instead of the
    // error's own description.
    if (error->domain == QString::fromUtf8(chattexts::kNetworkErrorDomain))
        chatAlert(QString::fromUtf8(chattexts::kNetworkErrorText));
    else
        chatAlert(error->localizedDescription);
    return true;
}

// Inverted so a caller can proceed when this is true: true means there was no error and nothing
// was shown.
bool ChatHUD::chatFilterError(const std::optional<ChatError>& error) { return !chatAlertError(error); }

void ChatHUD::chatShowErrorAlert(const QString& text) { chatShowError(text); }

void ChatHUD::chatShowSuccessAlert(const QString& text) { chatShowSuccess(text); }

// A text-only toast that uses the details label at the smaller font and hides after duration
// seconds; it returns null when there is no window.
ui::ProgressHud* ChatHUD::chatToast(const QString& text, double duration) {
    QWidget* window = rootWindowView();
    if (!window) return nullptr;
    ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(window, true);
    hud->setDetailsLabelText(text);
    hud->setDetailsLabelFont(sized(hud->font(), kDetailsFontSize));
    hud->setMargin(kMargin);
    hud->setMode(ui::ProgressHud::Mode::Text);
    hud->hide(true, duration);
    return hud;
}

void ChatHUD::chatShowNetworkIndicator() {
    // Does nothing before the application object exists; isNetworkIndicatorVisible then reads
    // false.
    if (auto* app = QCoreApplication::instance()) app->setProperty(kNetworkIndicatorProperty, true);
}

void ChatHUD::chatHideNetworkIndicator() {
    if (auto* app = QCoreApplication::instance()) app->setProperty(kNetworkIndicatorProperty, false);
}

bool ChatHUD::isNetworkIndicatorVisible() {
    auto* app = QCoreApplication::instance();
    return app && app->property(kNetworkIndicatorProperty).toBool();
}

ui::ProgressHud* ChatHUD::chatShowProgress() {
    QWidget* window = rootWindowView();
    return window ? ui::ProgressHud::showHudAddedTo(window, true) : nullptr;
}

void ChatHUD::chatHideProgress() { chatHideHUDForView(nullptr); }

ui::ProgressHud* ChatHUD::chatShowHUDText(const QString& text) { return chatToast(text); }

ui::ProgressHud* ChatHUD::chatToast(const QString& text) { return chatToast(text, kTextSeconds); }

ui::ProgressHud* ChatHUD::chatShowSuccess(const QString& text, QWidget* view) {
    // Success and error overlays add their icon and use the short kResultSeconds delay instead of
    // kTextSeconds.
    return chatShowText(text, QString::fromUtf8(chattexts::kSuccessIcon), target(view), kResultSeconds);
}

ui::ProgressHud* ChatHUD::chatShowError(const QString& text, QWidget* view) {
    return chatShowText(text, QString::fromUtf8(chattexts::kErrorIcon), target(view), kResultSeconds);
}

ui::ProgressHud* ChatHUD::chatShowText(const QString& text, QWidget* view) {
    return chatShowText(text, QString(), view);
}

ui::ProgressHud* ChatHUD::chatShowIcon(const QString& icon, QWidget* view) {
    return chatShowText(QString(), icon, view);
}

ui::ProgressHud* ChatHUD::chatShowText(const QString& text, const QString& icon, QWidget* view) {
    return chatShowText(text, icon, view, kTextSeconds);
}

QWidget* ChatHUD::rootWindowView() { return ui::Application::mainWindow(); }

ui::ProgressHud* ChatHUD::chatShowText(const QString& text, const QString& icon, QWidget* view, double delay) {
    QWidget* on = target(view);
    if (!on) return nullptr;
    ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(on, true);
    hud->setLabelText(text);
    hud->setLabelFont(sized(hud->font(), kLabelFontSize));
    // An empty icon name gets a blank QLabel as the custom view, so CustomView mode always has a
    // view to show.
    if (icon.isEmpty()) {
        hud->setCustomView(new QLabel);
    } else {
        hud->setCustomImage(ui::ProgressHud::bundleImage(icon));
    }
    hud->setMode(ui::ProgressHud::Mode::CustomView);
    hud->hide(true, delay);
    return hud;
}

ui::ProgressHud* ChatHUD::chatShowHUD() { return chatShowMessage(QString(), nullptr); }

ui::ProgressHud* ChatHUD::chatShowMessage(const QString& text, QWidget* view) {
    QWidget* on = target(view);
    if (!on) return nullptr;
    ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(on, true);
    hud->setLabelText(text);
    hud->setLabelFont(sized(hud->font(), kLabelFontSize));
    // No hide is scheduled: the spinner stays until chatHideHUD, chatHideHUDForView or
    // chatHideOwnedHUD takes it down.
    hud->setMode(ui::ProgressHud::Mode::Indeterminate);
    return hud;
}

void ChatHUD::chatHideHUD() { chatHideHUDForView(nullptr); }

void ChatHUD::chatHideHUDForView(QWidget* view) {
    QWidget* on = target(view);
    if (!on) return;
    const QList<ui::ProgressHud*> huds = ui::ProgressHud::allHudsForView(on);
    // Walks from the newest overlay backward and hides only the first unowned one. With older A
    // unowned and newer B owned, A is hidden and B stays.
    for (auto it = huds.crbegin(); it != huds.crend(); ++it) {
        if ((*it)->property(kOwnedProperty).toBool()) continue;
        (*it)->hide(true);
        return;
    }
}

ui::ProgressHud* ChatHUD::chatShowOwnedMessage(const QString& text, QWidget* view) {
    ui::ProgressHud* hud = chatShowMessage(text, view);
    // The mark is a dynamic property on the overlay itself, which chatHideHUDForView reads to skip
    // it.
    if (hud) hud->setProperty(kOwnedProperty, true);
    return hud;
}

void ChatHUD::chatHideOwnedHUD(ui::ProgressHud* hud) {
    if (hud) hud->hide(true);
}

}  // namespace mirvale
