#include "shell/HudHelper.h"

#include "ui/Application.h"
#include "ui/ProgressHud.h"
#include "ui/Window.h"

namespace mirvale {

HudHelper& HudHelper::getInstance() {
    static HudHelper instance;  // thread-safe one-time creation
    return instance;
}

QWidget* HudHelper::window() const {
    if (window_) return window_;
    return ui::Application::mainWindow();
}

ui::ProgressHud* HudHelper::show(QWidget* view, const QString& caption, const QImage& image,
                                 bool acitivity, double autoHideTime, bool animated,
                                 std::function<void()> block) {
    if (!view) return nullptr;
    auto* hud = ui::ProgressHud::showHudAddedTo(view, animated, /*replaceExisting=*/true);
    if (!hud) return nullptr;
    hud->setDetailsLabelText(caption);
    if (block) hud->setCompletion(std::move(block));
    hud->setMode(acitivity ? ui::ProgressHud::Mode::Indeterminate : ui::ProgressHud::Mode::Text);
    if (!image.isNull()) hud->setCustomImage(image);
    if (autoHideTime > 0) hud->hide(true, autoHideTime);
    return hud;
}

ui::ProgressHud* HudHelper::showHudOnWindow(const QString& caption, const QImage& image,
                                            bool acitivity, double autoHideTime) {
    return show(window(), caption, image, acitivity, autoHideTime, true, {});
}

ui::ProgressHud* HudHelper::showHudOnView(QWidget* view, const QString& caption,
                                          const QImage& image, bool acitivity,
                                          double autoHideTime, bool animated) {
    return show(view, caption, image, acitivity, autoHideTime, animated, {});
}

ui::ProgressHud* HudHelper::showHudOnView(QWidget* view, const QString& caption,
                                          const QImage& image, bool acitivity,
                                          std::function<void()> block, double autoHideTime) {
    return show(view, caption, image, acitivity, autoHideTime, true, std::move(block));
}

ui::ProgressHud* HudHelper::showAutoTimeHudOnWindow(const QString& caption) {
    return showHudOnWindow(caption, kAutoHideSeconds);
}

ui::ProgressHud* HudHelper::showAutoTimeHudOnView(QWidget* view, const QString& caption) {
    return showHudOnView(view, caption, kAutoHideSeconds);
}

ui::ProgressHud* HudHelper::showHudOnView(QWidget* view, const QString& caption,
                                          double autoHideTime) {
    return show(view, caption, QImage(), false, autoHideTime, true, {});
}

ui::ProgressHud* HudHelper::showHudOnWindow(const QString& caption, double autoHideTime) {
    return show(window(), caption, QImage(), false, autoHideTime, true, {});
}

void HudHelper::hideHudInView(QWidget* view) {
    if (view) ui::ProgressHud::hideAllHudsForView(view, true);
}

void HudHelper::hideHudInView(QWidget* view, double after) {
    if (!view) return;
    for (auto* hud : ui::ProgressHud::allHudsForView(view)) hud->hide(true, after);
}

void HudHelper::hideHudInWindow() { hideHudInView(window()); }

}  // namespace mirvale
