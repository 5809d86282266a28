#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace ui {
class ProgressHud;
}

namespace mirvale {

// The app's one way to show the progress overlay. A new overlay always
// replaces the overlays already on the same view, so a view never stacks
// spinners and captions. A caption is the overlay's details text; an image
// wins over the spinner; a time of 0 (or less) means no auto-hide.
//
// The returned overlay belongs to its view; callers may watch it but never
// delete it.
class HudHelper {
public:
    static HudHelper& getInstance();

    // On the application window.
    ui::ProgressHud* showHudOnWindow(const QString& caption, const QImage& image, bool acitivity,
                                     double autoHideTime);
    ui::ProgressHud* showHudOnView(QWidget* view, const QString& caption, const QImage& image,
                                   bool acitivity, double autoHideTime, bool animated = true);
    // `block` runs once, on the GUI thread, when this overlay has hidden for
    // whatever reason (its time, a hide call, a newer overlay on the view).
    ui::ProgressHud* showHudOnView(QWidget* view, const QString& caption, const QImage& image,
                                   bool acitivity, std::function<void()> block,
                                   double autoHideTime);
    ui::ProgressHud* showAutoTimeHudOnWindow(const QString& caption);
    ui::ProgressHud* showAutoTimeHudOnView(QWidget* view, const QString& caption);
    // Text only.
    ui::ProgressHud* showHudOnView(QWidget* view, const QString& caption, double autoHideTime);
    ui::ProgressHud* showHudOnWindow(const QString& caption, double autoHideTime);

    void hideHudInView(QWidget* view);
    void hideHudInView(QWidget* view, double after);
    void hideHudInWindow();

    // The window overlays go on: the application's main window unless a
    // test or tool set another.
    QWidget* window() const;
    void setWindow(QWidget* window) { window_ = window; }

    static constexpr double kAutoHideSeconds = 1.5;
    // Messages shown as the app changes state ("登录成功", "获取信息失败") sit
    // this far below the middle, under the approval-status screen's
    // headline, sentence and button, which they would cover otherwise.
    static constexpr int kStateMessageOffset = 180;

private:
    HudHelper() = default;
    ui::ProgressHud* show(QWidget* view, const QString& caption, const QImage& image,
                          bool acitivity, double autoHideTime, bool animated,
                          std::function<void()> block);

    QPointer<QWidget> window_;
};

}  // namespace mirvale
